// Reading a picture file from disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A regular file opened for File > Load and read from its start, as far as a reader asks: a
// reader looks at the signature and header first, and the rest is read only when they pass.
// The file is opened read-only, close-on-exec and non-blocking (so that a FIFO cannot stall the
// program), and each byte is read once into memory, so a writer cannot change what is parsed.
// The file is read to its end, whatever size it reports: files of /proc and /sys and of some
// FUSE file systems report 0 and have content, and a file may grow or shrink while it is read.
class PictureFile {
public:
    // Opens the file. Throws EFOpenError ("Cannot open file %s") when it cannot be opened or is
    // not a regular file, and EOutOfResources when the size it reports is beyond `maxBytes`
    // (before anything is read).
    PictureFile(const std::string& fileName, int64_t maxBytes);
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Reads on until at least `count` bytes from the start are held or the file ends, and
    // returns everything held (fewer than `count` bytes only at the end of the file). The span
    // is valid until the next read. Throws EReadError when reading fails, EOutOfResources
    // when the file turns out larger than `maxBytes` or cannot be held in memory.
    std::span<const uint8_t> ReadStart(size_t count);
    // Reads the rest of the file and hands over the whole content. Throws as ReadStart.
    std::vector<uint8_t> ReadAll();

private:
    void ReadUntil(size_t count);
    int fd_ = -1;
    int64_t maxBytes_ = 0;
    size_t reportedSize_ = 0;
    bool atEnd_ = false;
    std::vector<uint8_t> bytes_;  // what has been read, from the start of the file
};

// Bytes read from picture files since the program started (a seam for tests that check how
// little of a file is read before it is refused).
uint64_t PictureFileBytesRead();
