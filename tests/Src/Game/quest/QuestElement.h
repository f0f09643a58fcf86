#pragma once

// One quest element parsed from its text, read through a view whose reports are kept.

#include "Src/Game/quest/QstXmlElement.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace quest_test
{

struct Element
{
    explicit Element(const std::string& xml)
    {
        document.Parse(xml.c_str());
        EXPECT_FALSE(document.Error()) << xml;
    }
    bool OnError(const std::string& message, TiXmlElement*)
    {
        reports.push_back(message);
        return false;
    }
    Sexy::QstXmlElement View()
    {
        return Sexy::QstXmlElement(document.RootElement(),
                                   Sexy::QstXmlErrorCallback::Bind<Element, &Element::OnError>(this));
    }
    TiXmlDocument document;
    std::vector<std::string> reports;
};

} // namespace quest_test
