#pragma once
#include <string>
#include <vector>

namespace platform {

// How every reader of content reaches a file: JSON assets, sounds, pictures and fonts alike. Only
// regular files (or links to them) are content; a FIFO, a device, a socket, a folder or a link that
// loops is refused by name and never opened for reading, so a hostile or broken folder cannot hang
// or stop the reader.
enum class ContentFileState { Missing, Regular };

// Missing (no such file, or a name the file system cannot hold) or Regular; throws AssetError naming
// `file` for anything else.
ContentFileState StatContentFile(const std::string& file);

// The whole of a regular file; throws AssetError naming `file` when it is missing, special or cannot
// be read.
std::string ReadContentFile(const std::string& file);

// What kind of non-regular file `file` is ("a FIFO", "a folder"...), or empty for a regular or a
// missing file and for one that cannot be looked at. Never throws.
std::string SpecialFileKind(const std::string& file);

// For the checks of what names a picture ("Textures/Bricks" is Textures/Bricks.png in the asset folder):
// the problem with that picture file, or empty when it is a regular file inside the folder. The
// window reads its pixels; this refuses at load, in every run, what it could never draw.
std::string PictureProblem(const std::string& name);

// Whether a resource path stays inside the asset folder: relative, and no ".." among its parts.
bool StaysInsideAssets(const std::string& path);

}  // namespace platform
