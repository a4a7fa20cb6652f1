// Reading a picture file from disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the whole of a regular file. The file is opened read-only, close-on-exec and
// non-blocking (so that a FIFO cannot stall the program), and read once up to the size it had
// when opened, so a writer cannot change what is parsed afterwards.
// Throws EFOpenError ("Cannot open file %s") when it cannot be opened or is not a regular file,
// EReadError when reading fails, and EOutOfResources when it is larger than `maxBytes` (checked
// before anything is read) or cannot be held in memory.
std::vector<uint8_t> ReadPictureFile(const std::string& fileName, int64_t maxBytes);
