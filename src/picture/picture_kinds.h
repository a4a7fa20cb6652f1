#pragma once

// Registers the picture kinds that File > Load reads, by extension: bmp, ico, emf, wmf, jpg,
// jpeg. Safe to call more than once.
void RegisterPictureKinds();
