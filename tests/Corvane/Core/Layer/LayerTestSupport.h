#pragma once

// Layers and a frame over the recording back end for the layer tests.

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Support/FakeRender.h"
#include "Support/RecordFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace layer::test
{

// A layer that notes its draws in a journal, answers them with a chosen result, can be given
// content with a fixed box, and counts its deletions and content measures.
class ProbeLayer : public Layer
{
public:
    explicit ProbeLayer(std::string name = "", std::vector<std::string>* journal = nullptr)
        : name(std::move(name)), journal(journal)
    {
    }
    ~ProbeLayer() override { ++deleted; }

    CVResultEnum Draw(render::Graphics*) override
    {
        if (journal)
            journal->push_back(name);
        drawnAlpha = GetEffectiveAlpha();
        return drawResult;
    }
    void UpdateContentBBox() override
    {
        ++measures;
        m_contentBox = content;
    }
    bool HitTestPoint(const math::Point3&) override { return true; }

    void SetContent(const math::AABB& box)
    {
        content = box;
        m_hasContent = true;
        InvalidateContentBBox();
    }

    std::string name;
    std::vector<std::string>* journal;
    CVResultEnum drawResult = CV_OK;
    float drawnAlpha = -1;
    int measures = 0;
    math::AABB content = math::AABB::Empty();
    static inline int deleted = 0;
};

// One frame over the recording back end: the draws it replays are kept in render.draws.
class FakeFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        render.maskTextures = true;
        ASSERT_EQ(render.InitDefault(), CV_OK);
    }
    void Frame(const std::function<void(render::Graphics&)>& draw)
    {
        render::test::RecordFrame(render, draw);
    }
    // Where the device receives a point of a draw's own space: through the transform, then the
    // graphics' last step before every draw.
    static math::Point3 OnDevice(const math::Transform3D* transform, const math::Point3& p)
    {
        math::Point3 q = p;
        if (transform)
            transform->TransformPoint(p, q);
        render::SVertex2D v{q.x, q.y, q.z, 1, 0, 0, 0, 0};
        render::Graphics::OffsetVerts(&v, render::GetVertexTypeInfo<render::SVertex2D>(), 1);
        return {v.x, v.y, v.z};
    }

    render::test::FakeRender render;
};

} // namespace layer::test
