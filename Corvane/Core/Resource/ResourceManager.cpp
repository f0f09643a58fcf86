/*
 * Destroying the manager frees its tables through m_destroyers, not the resources.
 */
#include "Corvane/Core/Resource/ResourceManager.h"

namespace resource
{

ResourceManager::~ResourceManager() = default;

} // namespace resource
