// Names read from font and atlas files that become parts of asset paths (a family's base
// name under "Fonts/", a font's page names under "ImagesFonts/", an atlas's base name
// under "TexturesUI/"). A file may name only assets inside its own folder of the
// package: the check is shared by the file views, their writers and the tools.
#pragma once

#include <cstddef>
#include <cstdint>

// Engine paths live in buffers of 768 characters (767 and the terminator).
constexpr size_t ASSET_PATH_CHARS = 768;
// The base folder every asset path starts with (".\"), which the loaders put in front.
constexpr size_t ASSET_BASE_FOLDER_CHARS = 2;
// The longest "_%d" a loader appends (a minus sign and ten digits after the underscore).
constexpr size_t ASSET_NUMBER_SUFFIX_CHARS = 12;
// The longest extension the texture search appends (".bmp", ".png", ".tga", ".ecf").
constexpr size_t ASSET_EXTENSION_CHARS = 4;

// 1 when name[0 .. length) may stand between the base folder plus `folder` and a suffix
// of at most suffixChars characters: it holds no "..", starts with neither '/' nor '\',
// holds no NUL, and the whole path fits 767 characters. Otherwise 0 (also for a null
// name or folder).
int32_t assetNameFitsPath(const char* name, size_t length, const char* folder, size_t suffixChars);
