#pragma once

#include "Platform/Magic/magic.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace magic_test
{

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string ExamplePath()
{
    return std::string(CORVANE_SOURCE_DIR) + "/tests/data/fx/fx.ptc";
}

// A file with two 64 x 32 atlases around the given body.
inline std::string Effect(const std::string& body)
{
    return "<effects version=\"1\">\n"
           "<atlas file=\"a.png\" width=\"64\" height=\"32\"/>\n"
           "<atlas file=\"b.png\" width=\"64\" height=\"32\"/>\n" +
           body + "\n</effects>\n";
}

// Opens a copy of the text that is destroyed right after, as the engine frees its buffer.
inline HM_FILE Open(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    HM_FILE file = Magic_OpenFileInMemory(buffer.data());
    std::fill(buffer.begin(), buffer.end(), 'x');
    return file;
}

// Loads the only emitter of a one-emitter file.
inline HM_EMITTER LoadOne(const std::string& emitterXml, const char* name = "e")
{
    HM_FILE file = Open(Effect(emitterXml));
    return file > 0 ? Magic_LoadEmitter(file, name) : 0;
}

struct List
{
    int count;
    int atlas;
    bool additive;
};

struct Frame
{
    std::vector<List> lists;
    std::vector<MAGIC_PARTICLE_VERTEXES> quads;
};

// Everything the engine would draw this frame, pulled exactly as it pulls it.
inline Frame Draw(HM_EMITTER emitter)
{
    Frame frame;
    MAGIC_RENDERING list{};
    Magic_CreateFirstRenderedParticlesList(emitter, &list);
    while (list.count > 0)
    {
        frame.lists.push_back({list.count, list.atlas, list.additive});
        for (int i = 0; i < list.count; ++i)
        {
            MAGIC_PARTICLE_VERTEXES q{};
            Magic_GetNextParticleVertexes(&q);
            frame.quads.push_back(q);
        }
        Magic_CreateNextRenderedParticlesList(&list);
    }
    return frame;
}

inline int Live(HM_EMITTER emitter)
{
    int n = 0;
    for (const List& l : Draw(emitter).lists)
    {
        n += l.count;
    }
    return n;
}

} // namespace magic_test
