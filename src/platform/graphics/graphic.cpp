#include "platform/graphics/graphic.h"

#include "platform/graphics/pixel_memory.h"
#include "platform/system/file.h"

void TGraphic::LoadFromFile(const std::string& fileName) {
    LoadFromBytes(ReadPictureFile(fileName, MaxPictureFileBytes()));
}
