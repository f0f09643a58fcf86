#include "Corvane/Core/Resource/ResourceManager.h"

namespace resource
{

ResourceManager::~ResourceManager()
{
    for (Destroyer* d : m_destroyers)
        delete d;
}

} // namespace resource
