#pragma once

// Writes exported layer folders as the game reads them: "layers.xml" and one PNG per layer, from
// a table of layers, so that scene and picture-set tests need no checked-in pictures.

#include "Platform/OpenGL/PngWrite.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test
{

struct LayerRow
{
    std::string name; // UTF-8, '/' separates folders
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    int ind = 0;
    uint32_t fill = 0xFF808080u; // AARRGGBB of every pixel
};

inline std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    return out;
}

// The layers in list order; with pictures false only "layers.xml" is written.
inline bool WriteLayerFolder(const std::string& folder, const std::vector<LayerRow>& rows,
                             bool pictures = true)
{
    std::filesystem::create_directories(folder);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Layers>\n";
    for (const LayerRow& row : rows)
    {
        xml += "  <Layer name=\"" + XmlEscape(row.name) + "\" x=\"" + std::to_string(row.x) + "\" y=\"" +
               std::to_string(row.y) + "\" width=\"" + std::to_string(row.width) + "\" height=\"" +
               std::to_string(row.height) + "\" ind=\"" + std::to_string(row.ind) + "\"/>\n";
        if (!pictures)
            continue;
        const std::filesystem::path png = std::filesystem::path(folder) / (row.name + ".png");
        std::filesystem::create_directories(png.parent_path());
        const int w = row.width > 0 ? row.width : 1, h = row.height > 0 ? row.height : 1;
        std::vector<uint8_t> rgba;
        rgba.reserve(size_t(w) * size_t(h) * 4);
        for (int i = 0; i < w * h; ++i)
            rgba.insert(rgba.end(), {uint8_t(row.fill >> 16), uint8_t(row.fill >> 8), uint8_t(row.fill),
                                     uint8_t(row.fill >> 24)});
        if (!png::WritePng(png.string(), w, h, rgba))
            return false;
    }
    xml += "</Layers>\n";
    std::ofstream out(std::filesystem::path(folder) / "layers.xml", std::ios::binary);
    out << xml;
    return bool(out);
}

} // namespace test
