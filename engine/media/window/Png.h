#pragma once
// Writes a frame read back from the window as a PNG file.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// `rgba` holds rows from the bottom up, as GL reads them; false when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace engine
