// The texts the application object makes: the failure box's text, the title, the name of a
// failure of a foreign kind.
#pragma once

#include <QString>
#include <string>

// The text the failure box shows for `message`: a full stop is appended when the message is
// not empty and its last byte's code is above that of "." (so every UTF-8 character beyond
// ASCII gets one, as do letters, digits, "?" and ":").
std::string FailureBoxText(const std::string& message);

// The application title for the program file at `path`: the part after the last "/", cut at
// its first ".", the first character kept, the rest in lower case.
QString TitleFromProgramPath(const std::string& path);

// The real path of the running program file.
std::string ProgramFilePath();

// The text that names a failure of a kind other than Exception, for the exception in flight.
std::string ExternalExceptionText();
