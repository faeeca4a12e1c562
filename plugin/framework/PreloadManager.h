#pragma once
// The cache of background sprites of recently visited scenes.

class CPreloadManager {
public:
    void SetCacheSize(int size) { m_CacheSize = size; }
    int GetCacheSize() const { return m_CacheSize; }
    void OnCKReset();

private:
    int m_CacheSize = 0;
};

extern CPreloadManager g_PreloadManager;
