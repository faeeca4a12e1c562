#pragma once
// The font of texts that name none.

class CMorvaneFont;

inline constexpr const char *kDefaultFontName = "Font";
inline constexpr const char *kJapaneseFontName = "Japanese Font";

// The game runs in Japanese when its string table says so, exactly.
bool IsGameInJapanese();
// "Japanese Font" in Japanese, else "Font"; null when the interface does not
// have it.
CMorvaneFont *GetDefaultFont();
