// Render callbacks of drawn objects: run around (or in place of) the engine's
// own drawing of one object.

#include "engine/CKBeObject.h"
#include "engine/CKContext.h"

#include <algorithm>

namespace {

// A callback is identified by function and argument together; the temporary flag does not count.
// The same function may therefore be listed several times with different arguments.
template <class List, class Function> auto FindCallback(List &list, Function function, void *argument) {
    return std::find_if(list.begin(), list.end(),
                        [&](const auto &c) { return c.function == function && c.argument == argument; });
}

} // namespace

// Refuses a null function and a pair already listed, so RunCallbacks can call each entry unchecked
// and a removal has one entry to find.
bool CKRenderObject::AddPreRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument, bool temporary) {
    if (!function || FindCallback(m_PreRender, function, argument) != m_PreRender.end())
        return false;
    m_PreRender.push_back({function, argument, temporary});
    return true;
}

bool CKRenderObject::RemovePreRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument) {
    const auto it = FindCallback(m_PreRender, function, argument);
    if (it == m_PreRender.end())
        return false;
    m_PreRender.erase(it);
    return true;
}

bool CKRenderObject::AddPostRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument,
                                           bool temporary) {
    if (!function || FindCallback(m_PostRender, function, argument) != m_PostRender.end())
        return false;
    m_PostRender.push_back({function, argument, temporary});
    return true;
}

bool CKRenderObject::RemovePostRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument) {
    const auto it = FindCallback(m_PostRender, function, argument);
    if (it == m_PostRender.end())
        return false;
    m_PostRender.erase(it);
    return true;
}

// There is one replacing callback, so this drops the previous one. A null function turns the
// replacement off, as RenderScope tests it before calling.
void CKRenderObject::SetRenderCallBack(CK_RENDEROBJECT_CALLBACK function, void *argument) {
    m_RenderCallback = {function, argument, false};
}

void CKRenderObject::RemoveAllCallbacks() {
    m_PreRender.clear();
    m_PostRender.clear();
    m_RenderCallback = {};
}

void CKRenderObject::RunCallbacks(std::vector<Callback> CKRenderObject::*list,
                                  CKRenderContext *renderContext) {
    if ((this->*list).empty())
        return;
    // Callbacks may add or remove callbacks: run over a copy, skipping those
    // removed meanwhile.
    const std::vector<Callback> snapshot = this->*list;
    for (const Callback &c : snapshot) {
        // Looked up afresh on each turn, since an earlier callback may have changed the list and
        // invalidated its iterators. Callbacks added meanwhile are not in the copy and wait for
        // the next run.
        const auto live = FindCallback(this->*list, c.function, c.argument);
        if (live == (this->*list).end())
            continue;
        // A temporary callback leaves the list before it is called. It can then add itself again,
        // and no iterator has to survive the call.
        if (live->temporary)
            (this->*list).erase(live);
        c.function(renderContext, this, c.argument);
    }
}

CKRenderObject::RenderScope::RenderScope(CKRenderObject *object, CKRenderContext *renderContext)
    : m_Object(object), m_RenderContext(renderContext) {
    // Held until the destructor has run the post-render callbacks: a callback may delete this very
    // object, which is still used afterwards.
    m_Object->m_Context->HoldDeletedObjects();
    m_Object->RunCallbacks(&CKRenderObject::m_PreRender, renderContext);
    // Copied, because the callback may set or clear m_RenderCallback while it runs.
    const Callback replacing = m_Object->m_RenderCallback;
    // An object deleted by a pre-render callback counts as replaced, and its replacing callback is
    // not asked.
    if (m_Object->IsToBeDeleted())
        m_Replaced = true;
    else if (replacing.function)
        m_Replaced = replacing.function(renderContext, m_Object, replacing.argument);
}

CKRenderObject::RenderScope::~RenderScope() {
    m_Object->RunCallbacks(&CKRenderObject::m_PostRender, m_RenderContext);
    m_Object->m_Context->ReleaseDeletedObjects();
}
