/*
 * Picks the interface font by the language the string table names, asking for both anew at each
 * call.
 */
#include "plugin/interface/DefaultFont.h"

#include "plugin/interface/InterfaceManager.h"
#include "plugin/tables/ArrayManager.h"

#include <cstring>

bool IsGameInJapanese() {
    return std::strcmp(g_ArrayManager.GetGameString("ID_Language"), "JP") == 0;
}

CMorvaneFont *GetDefaultFont() {
    return g_InterfaceManager.GetFont(IsGameInJapanese() ? kJapaneseFontName : kDefaultFontName);
}
