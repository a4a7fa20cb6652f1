/*
 * Owns one graphic, forwards its change reports, and picks the kind for a file from a process-wide
 * registry keyed by lower-case extension. A load makes a new graphic through the registered create
 * function and passes it to SetGraphic once it has read the file. A kind must therefore be
 * registered before its files are loaded.
 */
#include "platform/graphics/picture.h"

#include <algorithm>
#include <cctype>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = [this] { Changed(); };
    Changed();
}

TBitmap& TPicture::Bitmap() {
    // The cast of a null graphic also gives null, so an empty picture takes the same path as one
    // of another kind.
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return *bitmap;
    SetGraphic(std::make_unique<TBitmap>());
    return static_cast<TBitmap&>(*graphic_);
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::string extension = FileExtension(fileName);
    const TFileFormat* format = FindFileFormat(extension);
    if (!format) throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    std::unique_ptr<TGraphic> graphic = format->create();
    // A throw here destroys only the new graphic. Its OnChange is not yet set, so the picture
    // reports once, in SetGraphic.
    graphic->LoadFromFile(fileName);
    SetGraphic(std::move(graphic));
}

namespace {

std::vector<TFileFormat>& Registry() {
    // Built on first use, so registrations made during static initialisation find it ready.
    static std::vector<TFileFormat> formats;
    return formats;
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

void RegisterFileFormat(TFileFormat format) {
    format.extension = AsciiLower(format.extension);
    auto& formats = Registry();
    auto same = std::find_if(formats.begin(), formats.end(),
                             [&](const TFileFormat& f) { return f.extension == format.extension; });
    if (same != formats.end())
        *same = std::move(format);
    else
        formats.push_back(std::move(format));
}

// The pointer leads into the registry's vector; registering a new extension may move the entries
// and leave it dangling.
const TFileFormat* FindFileFormat(const std::string& extension) {
    const std::string key = AsciiLower(extension);
    for (const TFileFormat& f : Registry())
        if (f.extension == key) return &f;
    return nullptr;
}

const std::vector<TFileFormat>& FileFormats() {
    return Registry();
}

std::string FileExtension(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return {};
    // In "a.b/c" the last dot belongs to a directory, so there is no extension.
    if (fileName.find_first_of("/\\:", dot + 1) != std::string::npos) return {};
    return fileName.substr(dot + 1);
}
