// TPicture: holds at most one graphic of any kind, reads files by their extension.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphic.h"

class TBitmap;

class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The held graphic itself, or null.
    TGraphic* Graphic() const { return graphic_.get(); }
    // Holds `graphic` (or nothing) instead of the old one and reports a change.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);

    // The held bitmap; a picture of another kind (or none) discards its graphic, holds a new
    // empty bitmap and reports a change.
    TBitmap& Bitmap();

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Reads the file into a new graphic of the kind its extension selects and holds it only when
    // that succeeds; on every failure the old graphic stays.
    void LoadFromFile(const std::string& fileName);

    // Called after every change of the picture or of its graphic.
    std::function<void()> OnChange;

private:
    // Reports a change that has been made, so it is no const member though it writes nothing.
    void Changed() {  // NOLINT(readability-make-member-function-const)
        if (OnChange) OnChange();
    }
    std::unique_ptr<TGraphic> graphic_;
};

// The registry of picture kinds by file extension.
struct TFileFormat {
    std::string extension;    // lower case, without the dot
    std::string description;  // registered, shown nowhere
    std::function<std::unique_ptr<TGraphic>()> create;
};

// Registers a kind; a later registration of the same extension replaces the earlier.
void RegisterFileFormat(TFileFormat format);
// The kind registered for `extension` (any case, without the dot), or null.
const TFileFormat* FindFileFormat(const std::string& extension);
// Every registered kind, in registration order.
const std::vector<TFileFormat>& FileFormats();

// The extension of a file name, as written: the text after its last ".", or "" when a path
// separator ("/", "\" or ":") follows that "." or there is no ".".
std::string FileExtension(const std::string& fileName);
