#pragma once

// What the quest layer kinds' tests share: a hand-made picture-layer table from the rows of a
// written picture, a reader of one layer element into a description, and drawing a layer at the
// field's transform into the recording renderer.

#include "QuestElement.h"
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Support/FakeRender.h"

#include <memory>
#include <string>
#include <vector>

namespace quest_test
{

class LayerKindTest : public QuestTest
{
protected:
    // The picture written under data.dat/scenes/<name>, and its table: records in row order,
    // z = ind x 100.
    void UsePicture(const std::string& name, const std::vector<LayerRow>& rows)
    {
        WritePicture(name, rows);
        for (const LayerRow& row : rows)
        {
            Sexy::SLoadLayerData record;
            record.name = base::StringToWString(row.name, 1);
            record.z = row.ind * 100;
            record.x = float(row.x), record.y = float(row.y);
            record.width = float(row.width), record.height = float(row.height);
            layers.records.push_back(record);
        }
        layers.pictureSetName = L"data.dat/scenes/" + base::StringToWString(name, 1);
    }
    // A description of the owner read from the element's text; null when the read fails. The
    // out position and the reports are kept.
    template <class Data>
    std::unique_ptr<Data> Read(Sexy::QstLayerDataListener* owner, const std::string& xml,
                               Sexy::QstFieldLayer* field = nullptr)
    {
        Element e(xml);
        auto data = std::make_unique<Data>(owner, 0);
        position = {0, 0};
        const bool ok = data->DoParce(e.View(), layers, L"", &position, field);
        reports = e.reports;
        return ok ? std::move(data) : nullptr;
    }
    // The field layer's transform: the centre of the layer's box.
    static math::Transform2D Centre(const Sexy::QstLayer& layer)
    {
        math::Transform2D t;
        t.Translate(layer.m_x + layer.m_data->m_width / 2, layer.m_y + layer.m_data->m_height / 2);
        return t;
    }
    static std::vector<render::test::DrawRecord> Draw(Sexy::QstLayer& layer, const math::Transform2D& t,
                                                      Sexy::TModGraph* mesh = nullptr)
    {
        Frame([&](render::Graphics& g) { layer.DoDraw(&g, t, mesh); });
        return TheRender().draws;
    }
    int LogLines(const wchar_t* text) const
    {
        int n = 0;
        for (const std::wstring& entry : m_log.entries)
            n += entry.find(text) != std::wstring::npos;
        return n;
    }

    Sexy::SLoadLayers layers;
    math::Point2<float> position;
    std::vector<std::string> reports;
};

} // namespace quest_test
