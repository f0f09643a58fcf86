/*
 * Turns a recorded command stream into the list of its opcodes by reading one opcode, stepping
 * over that command's payload, and repeating. The payload sizes are written out here by hand, so
 * they must agree with what the recorder writes: one wrong size makes the walk take payload bytes
 * for opcodes from there on.
 */
#include "Support/FakeRender.h"

namespace render::test
{

std::vector<uint32_t> DecodeOpcodes(CommandBuffer& s)
{
    std::vector<uint32_t> ops;
    // Put back before returning, so a caller can decode a stream in the middle of using it.
    const uint32_t saved = s.GetPosition();
    s.Seek(0, base::SEEK_FROM_BEGIN);
    auto skip = [&](int32_t n) { s.Seek(n, base::SEEK_FROM_CURRENT); };
    for (;;)
    {
        uint32_t op = CMD_END;
        if (!s.Get(op))
            break;
        ops.push_back(op);
        if (op == CMD_END)
            break;
        switch (op)
        {
        case CMD_CLEAR:
            skip(4 + 16 + 4 + 4);
            break;
        case CMD_SET_RENDER_TARGET:
        case CMD_SET_SHADER:
        case CMD_SET_VERTEX_BUFFER:
        case CMD_SET_INDEX_BUFFER:
            skip(8);
            break;
        case CMD_SHADER_VARIABLES:
        {
            skip(8);
            uint8_t n = 0;
            s.Get(n);
            // The count byte says how many 9-byte entries follow: n = 3 skips 27 bytes.
            skip(int32_t(n) * 9);
            break;
        }
        case CMD_SET_VERTEX_DECLARATION:
        case CMD_SET_BLEND_MODE:
            skip(4);
            break;
        case CMD_ENABLE_SCISSOR:
            skip(1);
            break;
        case CMD_SET_SCISSOR_RECT:
            skip(16);
            break;
        case CMD_SET_AUX_STATE:
        {
            uint8_t enabled = 0;
            s.Get(enabled);
            // The value byte is present only when the flag is set, so the payload is one or two
            // bytes long.
            if (enabled)
                skip(1);
            break;
        }
        case CMD_DRAW:
            skip(12);
            break;
        case CMD_DRAW_INDEXED:
            skip(24);
            break;
        default:
            // An opcode without a case is taken to have no payload.
            break;
        }
    }
    s.Seek(int32_t(saved), base::SEEK_FROM_BEGIN);
    return ops;
}

std::string OpcodeList(CommandBuffer& s)
{
    std::string out;
    for (uint32_t op : DecodeOpcodes(s))
        out += (out.empty() ? "" : ",") + std::to_string(op);
    return out;
}

} // namespace render::test
