// The failure family. Every failure the program can meet is an Exception (or derived from it)
// carrying the text the user is shown. Handlers never catch them; the application object's
// dispatch boundary reports them.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A silent failure: the event loop drops it without a box.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// Floating-point failures: an invalid operation, a division by zero or an overflow is a
// failure, never an infinity or a NaN.
class EMathError : public Exception {
    using Exception::Exception;
};
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

class EInvalidOperation : public Exception {
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// The system could not give what a graphic needs (pixel memory for a very large picture,
// a damaged icon that cannot be drawn).
class EOutOfResources : public Exception {
public:
    EOutOfResources() : Exception("Out of system resources") {}
    using Exception::Exception;
};

// A system call failed with an error code: "System Error.  Code: %d.\r\n%s".
class EOSError : public Exception {
public:
    EOSError(int code, const std::string& text);
};

class EStreamError : public Exception {
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};
class EFOpenError : public EStreamError {
public:
    explicit EFOpenError(const std::string& fileName) : EStreamError("Cannot open file " + fileName) {}
};

// A file whose content its graphic kind cannot read, or a name that no kind reads.
class EInvalidGraphic : public Exception {
    using Exception::Exception;
};

// A fatal libjpeg error, with libjpeg's message code.
class EJPEG : public Exception {
public:
    explicit EJPEG(int messageCode)
        : Exception("JPEG error #" + std::to_string(messageCode)), code_(messageCode) {}
    int MessageCode() const noexcept { return code_; }

private:
    int code_;
};

// The texts of the graphic kinds' failures.
inline constexpr const char* kBitmapNotValid = "Bitmap image is not valid";
inline constexpr const char* kIconNotValid = "Icon image is not valid";
inline constexpr const char* kMetafileNotValid = "Metafile is not valid";
inline constexpr const char* kCannotModifyImage = "Can only modify an image if it contains a bitmap";

// Raises EOSError for errno value `code`, with the system's text for it.
[[noreturn]] void RaiseLastOSError(int code);
