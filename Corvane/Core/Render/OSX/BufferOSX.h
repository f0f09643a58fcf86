#pragma once

#include "Corvane/Core/Render/Buffer.h"

#include <cstdint>

namespace render
{

class RenderOSX;

class IndexBufferImplOSX : public IndexBufferImpl
{
public:
    explicit IndexBufferImplOSX(RenderOSX* render);
    ~IndexBufferImplOSX() override;

    CVResultEnum Create(uint32_t indexSize, uint32_t count, bool dynamic) override;
    CVResultEnum Lock() override;
    CVResultEnum UnLock() override;
    CVResultEnum Restore() override;

    uint32_t GetGLName() const { return m_name; }

private:
    RenderOSX* m_renderOSX;
    uint32_t m_name = 0;
    bool m_dynamic = false;
};

class VertexBufferImplOSX : public VertexBufferImpl
{
public:
    explicit VertexBufferImplOSX(RenderOSX* render);
    ~VertexBufferImplOSX() override;

    CVResultEnum Create(const tagVertexTypeInfo& info, uint32_t count, bool dynamic) override;
    CVResultEnum Lock() override;
    CVResultEnum UnLock() override;

    uint32_t GetGLName() const { return m_name; }
    uint32_t GetVertexArray() const { return m_vertexArray; }

private:
    RenderOSX* m_renderOSX;
    uint32_t m_name = 0;
    uint32_t m_vertexArray = 0;
    bool m_dynamic = false;
};

} // namespace render
