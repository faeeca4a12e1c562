/*
 * Keeps a table of render drivers, the list of render contexts and a set of named options, and
 * registers a factory that makes the manager for a CKContext. Contexts are engine objects held by
 * ID, and each access looks the ID up again. CreateRenderContext adds an ID, while removal is left
 * to OnObjectDestroyed, which also passes the player's role on. Full-screen mode is recorded
 * state, apart from the resize of the player's context.
 */
#include "engine/CKRenderManager.h"

#include "engine/CKContext.h"
#include "engine/CKRenderContext.h"

#include <algorithm>

namespace {

const CKManagerRegistrar g_RenderManagerRegistrar{[](CKContext *context) -> std::unique_ptr<CKBaseManager> {
                                                      return std::make_unique<CKRenderManager>(context);
                                                  },
                                                  50};

} // namespace

CKRenderManager *CKContext::GetRenderManager() const {
    return static_cast<CKRenderManager *>(GetManagerByGuid(RENDER_MANAGER_GUID));
}

CKRenderContext *CKContext::GetPlayerRenderContext() const {
    CKRenderManager *manager = GetRenderManager();
    return manager ? manager->GetPlayerRenderContext() : nullptr;
}

CKRenderManager::CKRenderManager(CKContext *context)
    : CKBaseManager(context, RENDER_MANAGER_GUID, "Render Manager") {}

CKRenderManager::~CKRenderManager() = default;

const VxDriverDesc *CKRenderManager::GetRenderDriverDescription(int driver) const {
    if (driver < 0 || driver >= GetRenderDriverCount())
        return nullptr;
    return &m_Drivers[static_cast<std::size_t>(driver)];
}

// An index equal to the count appends, so the table grows without gaps: with one driver, 0
// replaces it, 1 adds a second and 2 is refused.
bool CKRenderManager::SetRenderDriverDescription(int driver, const VxDriverDesc &desc) {
    if (driver < 0 || driver > GetRenderDriverCount() || driver > 16)
        return false;
    if (driver == GetRenderDriverCount())
        m_Drivers.push_back(desc);
    else
        m_Drivers[static_cast<std::size_t>(driver)] = desc;
    return true;
}

bool CKRenderManager::SetCurrentDriver(int driver) {
    if (driver < 0 || driver >= GetRenderDriverCount())
        return false;
    m_CurrentDriver = driver;
    return true;
}

CKRenderContext *CKRenderManager::CreateRenderContext(int width, int height) {
    auto *rc = CKCast<CKRenderContext>(m_Context->CreateObject(CKCID_RENDERCONTEXT, "Render Context"),
                                       CKCID_RENDERCONTEXT);
    if (!rc)
        return nullptr;
    if (!rc->Resize(width, height)) {
        m_Context->DestroyObject(rc);
        return nullptr;
    }
    // Listed only after the resize has worked, so a context that failed it can never become the
    // player's.
    m_Contexts.push_back(rc->GetID());
    if (!m_Player)
        m_Player = rc->GetID();
    return rc;
}

CKERROR CKRenderManager::DestroyRenderContext(CKRenderContext *renderContext) {
    // Compared with the live ones before it is read: the caller's pointer may
    // outlive the context (ClearAll destroys render contexts too).
    for (CK_ID id : m_Contexts)
        if (m_Context->GetObject(id) == renderContext)
            return m_Context->DestroyObject(id);
    // No listed context matched. A match returns from inside the loop at once, because destroying
    // it may erase from m_Contexts through OnObjectDestroyed and the iteration could not go on.
    return CKERR_INVALIDPARAMETER;
}

int CKRenderManager::GetRenderContextCount() const {
    return static_cast<int>(m_Contexts.size());
}

CKRenderContext *CKRenderManager::GetRenderContext(int index) const {
    if (index < 0 || index >= GetRenderContextCount())
        return nullptr;
    return CKCast<CKRenderContext>(m_Context->GetObject(m_Contexts[static_cast<std::size_t>(index)]),
                                   CKCID_RENDERCONTEXT);
}

CKRenderContext *CKRenderManager::GetPlayerRenderContext() const {
    return CKCast<CKRenderContext>(m_Context->GetObject(m_Player), CKCID_RENDERCONTEXT);
}

// Null stores 0, and the next context created then takes the player's role.
void CKRenderManager::SetPlayerRenderContext(CKRenderContext *renderContext) {
    m_Player = renderContext ? renderContext->GetID() : 0;
}

void CKRenderManager::SetRenderOptions(std::string_view name, CKDWORD value) {
    m_Options[std::string(name)] = value;
}

CKDWORD CKRenderManager::GetRenderOptions(std::string_view name) const {
    const auto it = m_Options.find(name);
    return it == m_Options.end() ? 0 : it->second;
}

// The driver is checked but not selected, and the last parameter is ignored. Without a player
// context the mode is still recorded; a failed resize leaves the previous mode standing.
bool CKRenderManager::GoFullScreen(int width, int height, int bitsPerPixel, int driver, int) {
    if (driver < 0 || driver >= GetRenderDriverCount() || (bitsPerPixel != 16 && bitsPerPixel != 32))
        return false;
    if (CKRenderContext *rc = GetPlayerRenderContext())
        if (!rc->Resize(width, height))
            return false;
    m_FullScreen = true;
    m_Bpp = bitsPerPixel;
    return true;
}

bool CKRenderManager::StopFullScreen() {
    m_FullScreen = false;
    return true;
}

void CKRenderManager::OnObjectDestroyed(CKObject *object) {
    if (!object)
        return;
    // Erased first, so the dying context cannot inherit from itself: with contexts 5 and 9 and
    // player 5, destroying 5 makes 9 the player.
    std::erase(m_Contexts, object->GetID());
    if (m_Player == object->GetID())
        m_Player = m_Contexts.empty() ? 0 : m_Contexts.front();
}
