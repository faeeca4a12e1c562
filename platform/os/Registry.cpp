/*
 * Keeps a registry of keys and text values in one file, with nothing but the file's place held in
 * memory between calls. An operation on a key loads the whole file into a Registry, turns root and
 * key into one full path with KeyPath, and looks that path up without regard to case. A change is
 * made in the loaded copy and reaches the file when Save writes it whole, so a function that
 * returns before Save changes nothing. Denied marks are found by walking from a key up to its
 * root.
 */
#include "os/Registry.h"

#include "os/Files.h"
#include "os/Paths.h"
#include "os/Runtime.h"
#include "os/Text.h"

#include <system_error>

namespace fs = std::filesystem;

namespace os {

namespace {

std::optional<fs::path> g_RegistryFile;

// Keys lie in one flat list; which key is below which follows from the paths alone.
struct Key {
    std::string path; // root name and components joined by "\"
    // Held by the marked key itself; keys below it are covered by IsDenied's walk, not by marks of
    // their own.
    bool denied = false;
    std::vector<std::pair<std::string, std::string>> values;
};

struct Registry {
    std::vector<Key> keys;

    // The pointer leads into the vector and is good until a key is added or removed.
    Key *Find(std::string_view path) {
        for (Key &key : keys)
            if (EqualsNoCase(key.path, path))
                return &key;
        return nullptr;
    }
};

// Empty components vanish: "SOFTWARE//Maker\" under LocalMachine becomes
// "HKEY_LOCAL_MACHINE\SOFTWARE\Maker". An empty key gives the bare root name, which callers
// recognise by its lack of a backslash.
std::string KeyPath(RegistryRoot root, std::string_view key) {
    std::string path(RegistryRootName(root));
    std::string component;
    auto flush = [&] {
        if (!component.empty())
            path += "\\" + component;
        component.clear();
    };
    for (char c : key) {
        if (c == '\\' || c == '/')
            flush();
        else
            component += c;
    }
    // The last component has no separator after it to flush it.
    flush();
    return path;
}

// A root name has the parent "", which ends the walk in IsDenied.
std::string Parent(const std::string &path) {
    std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A quoted text starting at text[pos] == '"'; pos ends past the closing quote.
std::optional<std::string> ReadQuoted(std::string_view text, std::size_t &pos) {
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // "\n" stands for a line break; another escaped character stands for itself.
        if (c == '\\' && pos + 1 < text.size()) {
            c = text[++pos];
            if (c == 'n')
                c = '\n';
        }
        out += c;
    }
    return std::nullopt;
}

// The inverse of ReadQuoted. A line break is written as "\n" because Load splits the file at real
// ones.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// A missing or unreadable file gives an empty registry. Lines that do not parse are skipped, so
// the next Save leaves them out of the file.
Registry Load() {
    Registry registry;
    std::optional<std::string> text = ReadTextFile(RegistryFile());
    if (!text)
        return registry;
    // Lines before the first header belong to no key and are passed over.
    Key *current = nullptr;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        std::string_view line(text->data() + start, end - start);
        // For a last line without a line break this goes one past the end and stops the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string path(line.substr(1, line.size() - 2));
            // A header seen before continues the earlier key instead of making a second one.
            current = registry.Find(path);
            if (!current) {
                registry.keys.push_back(Key{path, false, {}});
                // Adding may move the vector's keys, so the pointer is taken afresh.
                current = &registry.keys.back();
            }
        } else if (current && line == "!denied") {
            current->denied = true;
        } else if (current && !line.empty()) {
            std::size_t pos = 0;
            std::string name;
            // "@" leaves the name empty, which marks the default value.
            if (line[0] == '@') {
                pos = 1;
            } else {
                std::optional<std::string> quoted = ReadQuoted(line, pos);
                if (!quoted)
                    continue;
                name = *quoted;
            }
            if (pos >= line.size() || line[pos] != '=')
                continue;
            ++pos;
            std::optional<std::string> value = ReadQuoted(line, pos);
            if (!value)
                continue;
            current->values.emplace_back(std::move(name), std::move(*value));
        }
    }
    return registry;
}

bool Save(const Registry &registry) {
    std::string text;
    for (const Key &key : registry.keys) {
        text += "[" + key.path + "]\n";
        if (key.denied)
            text += "!denied\n";
        for (const auto &[name, value] : key.values)
            text += (name.empty() ? std::string("@") : Quote(name)) + "=" + Quote(value) + "\n";
        text += "\n";
    }
    fs::path file = RegistryFile();
    std::error_code ec;
    // An error here is not looked at; the result comes from the write that follows.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    return WriteFileAtomic(file, text);
}

// Tests the path itself, then its parents up to the root name. Keys without a block are passed
// over, so this also answers for a key that is yet to be made.
bool IsDenied(Registry &registry, std::string path) {
    for (; !path.empty(); path = Parent(path))
        if (Key *key = registry.Find(path); key && key->denied)
            return true;
    return false;
}

// Makes missing parents first: "HKEY_USERS\A\B" adds "HKEY_USERS\A" and then itself. The recursion
// stops below the root, which gets no block of its own.
Key *Create(Registry &registry, const std::string &path) {
    if (Key *key = registry.Find(path))
        return key;
    std::string parent = Parent(path);
    if (!parent.empty() && parent.find('\\') != std::string::npos)
        Create(registry, parent);
    registry.keys.push_back(Key{path, false, {}});
    // Taken after the last insertion; the pointers from the recursive calls may be stale by then.
    return &registry.keys.back();
}

} // namespace

std::string_view RegistryRootName(RegistryRoot root) {
    switch (root) {
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case RegistryRoot::Users:
        return "HKEY_USERS";
    }
    return "";
}

fs::path RegistryFile() {
    return g_RegistryFile ? *g_RegistryFile : RuntimeFolder() / "registry.txt";
}

void SetRegistryFile(std::optional<fs::path> file) {
    g_RegistryFile = std::move(file);
}

bool RegistryKeyExists(RegistryRoot root, std::string_view key) {
    Registry registry = Load();
    std::string path = KeyPath(root, key);
    // A bare root counts as existing although the file has no block for it.
    return path.find('\\') == std::string::npos || registry.Find(path) != nullptr;
}

std::optional<std::string> ReadRegistryValue(RegistryRoot root, std::string_view key, std::string_view name) {
    Registry registry = Load();
    Key *found = registry.Find(KeyPath(root, key));
    if (!found)
        return std::nullopt;
    for (const auto &[valueName, value] : found->values)
        if (EqualsNoCase(valueName, name))
            return value;
    return std::nullopt;
}

bool WriteRegistryValue(RegistryRoot root, std::string_view key, std::string_view name,
                        std::string_view value) {
    Registry registry = Load();
    std::string path = KeyPath(root, key);
    // Roots hold no values. The denial is tested before Create, so a refused write adds no keys.
    if (path.find('\\') == std::string::npos || IsDenied(registry, path))
        return false;
    Key *target = Create(registry, path);
    bool replaced = false;
    for (auto &[valueName, stored] : target->values)
        if (EqualsNoCase(valueName, name)) {
            stored = value;
            replaced = true;
        }
    if (!replaced)
        target->values.emplace_back(std::string(name), std::string(value));
    return Save(registry);
}

bool CreateRegistryKey(RegistryRoot root, std::string_view key) {
    Registry registry = Load();
    std::string path = KeyPath(root, key);
    if (path.find('\\') == std::string::npos)
        return true;
    // An existing key is a success even where it is denied, since nothing has to change.
    if (registry.Find(path))
        return true;
    if (IsDenied(registry, path))
        return false;
    Create(registry, path);
    return Save(registry);
}

bool DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view name) {
    Registry registry = Load();
    std::string path = KeyPath(root, key);
    Key *found = registry.Find(path);
    if (!found || IsDenied(registry, path))
        return false;
    for (auto it = found->values.begin(); it != found->values.end(); ++it)
        if (EqualsNoCase(it->first, name)) {
            // The erased iterator can't be advanced, so the function leaves at once.
            found->values.erase(it);
            return Save(registry);
        }
    return false;
}

std::vector<std::string> RegistrySubkeys(RegistryRoot root, std::string_view key) {
    Registry registry = Load();
    std::string path = KeyPath(root, key);
    std::vector<std::string> names;
    // The matching parent differs from path in case at most, so cutting path's length and the
    // backslash leaves the name: "HKEY_USERS\A\Box" asked for as "HKEY_USERS\a" gives "Box".
    for (const Key &candidate : registry.keys)
        if (EqualsNoCase(Parent(candidate.path), path))
            names.push_back(candidate.path.substr(path.size() + 1));
    return names;
}

bool DeleteRegistryKey(RegistryRoot root, std::string_view key) {
    Registry registry = Load();
    std::string path = KeyPath(root, key);
    if (path.find('\\') == std::string::npos || !registry.Find(path) || IsDenied(registry, path))
        return false;
    // Direct children are enough to look for, as Create fills in the levels between a key and its
    // root.
    for (const Key &candidate : registry.keys)
        if (EqualsNoCase(Parent(candidate.path), path))
            return false;
    std::erase_if(registry.keys, [&](const Key &candidate) { return EqualsNoCase(candidate.path, path); });
    return Save(registry);
}

// Makes the key when it is missing and does not ask IsDenied, so a key below a denied one can be
// marked too. Nothing here lifts a mark, and a marked key can't be deleted.
bool DenyRegistryKey(RegistryRoot root, std::string_view key) {
    Registry registry = Load();
    std::string path = KeyPath(root, key);
    if (path.find('\\') == std::string::npos)
        return false;
    Create(registry, path)->denied = true;
    return Save(registry);
}

bool IsRegistryKeyDenied(RegistryRoot root, std::string_view key) {
    Registry registry = Load();
    return IsDenied(registry, KeyPath(root, key));
}

} // namespace os
