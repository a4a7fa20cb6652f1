#include "platform/graphics/graphic.h"

#include "platform/failures/failures.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/system/file.h"

void TGraphic::LoadFromFile(const std::string& fileName) {
    PictureFile file(fileName, MaxPictureFileBytes());
    CheckFileStart(file);
    LoadFromBytes(file.ReadAll());
}

void TGraphic::CheckFileStart(PictureFile& file) const {
    const std::span<const uint8_t> start = file.ReadStart(kFileStartBytes);
    try {
        CheckStart(start);
    } catch (const EReadError&) {
        // The start ends inside what was checked: the rest of the file decides.
    }
}
