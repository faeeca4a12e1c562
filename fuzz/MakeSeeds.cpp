// Writes the fuzz targets' seed corpora: small real files of each format,
// made by the game's own writers and the tests' file writers, and the demo's
// readable sources as they are. Run it after changing a format and commit
// what it writes:
//   build/asan/fuzz/make_fuzz_seeds .

#include "InstallLog.h"
#include "engine/CKAll.h"
#include "engine/CKMaterial.h"
#include "engine/CKMesh.h"
#include "engine/VxBigFile.h"
#include "plugin/framework/SaveGameFile.h"
#include "plugin/media/WaterEffect.h"
#include "shared/GameOptions.h"
#include "support/DialogFile.h"
#include "support/MediaFiles.h"
#include "tools/figure/Figure.h"
#include "tools/tables/TableSources.h"
#include "video/VideoFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds small inputs in memory, or reads them from the demo, and writes each below the fuzz
// folder of the repository given as the only argument. main stores that path here before it calls
// the groups, and every write goes through Seed, which joins the path, the target and the file
// name. The groups hand nothing to one another, so their order is free. A failure is thrown up to
// main, which prints it and returns 1; the seeds written until then stay. Files are overwritten by
// name, and seeds that are no longer made are not removed.
fs::path g_Root;

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Opened as binary, because it also reads formats that are not text, such as the big file, whose
// bytes must arrive unchanged.
std::string ReadText(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates missing folders and replaces an older file of the same name. The one test after the
// write also catches a failed open, because the stream then stays in its failed state.
void Seed(std::string_view target, std::string_view file, std::span<const std::uint8_t> bytes) {
    const fs::path path = g_Root / "fuzz" / target / file;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A literal passed here ends at its first zero byte, since it becomes a string_view by its length
// as a C string. Content with zero bytes must come as a std::string, as the mask in WaterMask
// does, or as Bytes.
void Seed(std::string_view target, std::string_view file, std::string_view text) {
    Seed(target, file, BytesOf(text));
}

// A small picture with every channel varying, alpha included.
std::vector<std::uint32_t> Pattern(int width, int height) {
    // The rows are laid out top down as ARGB. In the 4 x 3 picture the last pixel, x = 3 and y =
    // 2, has alpha 0xA0, red 180, green 160 and blue 135: 0xA0B4A087.
    std::vector<std::uint32_t> argb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            argb.push_back(
                static_cast<std::uint32_t>(0x40 + 0x30 * y) << 24 | static_cast<std::uint32_t>(x * 60) << 16 |
                static_cast<std::uint32_t>(y * 80) << 8 | static_cast<std::uint32_t>(0xFF - x * 40));
    return argb;
}

// Returns frames * channels samples, interleaved. Each channel is shifted by one radian from the
// one before, so that swapped or merged channels would show: the first stereo frame is 0 and 6731.
// The peak of 8000 stays well inside 16 bits.
std::vector<std::int16_t> Tone(int frames, int channels) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(8000 * std::sin(0.3 * i + c)));
    return samples;
}

void Pictures() {
    const auto pixels = Pattern(4, 3);
    Seed("engine/corpus/EnginePicture", "wall.tga", testing_support::EncodeTga(pixels, 4, 3));
    Seed("engine/corpus/EnginePicture", "wall.bmp", testing_support::EncodeBmp(pixels, 4, 3));
    Seed("engine/corpus/EnginePicture", "wall.jpg", testing_support::EncodeJpg(pixels, 4, 3));
    Seed("engine/corpus/EnginePicture", "wall.png", testing_support::EncodePngFile(pixels, 4, 3));
}

void Sounds() {
    Seed("engine/corpus/EngineSoundFile", "mono.wav", testing_support::EncodeWav(Tone(16, 1), 22050, 1));
    Seed("engine/corpus/EngineSoundFile", "stereo.wav", testing_support::EncodeWav(Tone(16, 2), 44100, 2));
    // The encoder can hand back nothing. The seed is then left out without an error, and a
    // mono.mp3 from an earlier run stays as it was.
    if (const Bytes mp3 = testing_support::EncodeMp3(Tone(1152, 1), 22050, 1); !mp3.empty())
        Seed("engine/corpus/EngineSoundFile", "mono.mp3", mp3);
}

void BigFile() {
    const fs::path folder = fs::temp_directory_path() / "morvane-fuzz-seeds";
    fs::create_directories(folder);
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before Append is given the path.
    std::ofstream(folder / "Door.wav", std::ios::binary) << std::string_view("RIFF-door");
    std::ofstream(folder / "Wall.tga", std::ios::binary) << std::string_view("pixels");
    VxBigFile big;
    // The name inside the big file is given apart from the path on disk and uses backslashes.
    big.Append("Sounds\\Door.wav", folder / "Door.wav");
    big.Append("Textures\\Wall.tga", folder / "Wall.tga");
    // The result is kept and tested only after remove_all, so that the throw below happens with
    // the temporary folder already gone.
    const bool saved = big.Save(folder / "Demo.mvn");
    const std::string bytes = ReadText(folder / "Demo.mvn");
    fs::remove_all(folder);
    if (!saved)
        throw std::runtime_error("cannot build the big file");
    Seed("engine/corpus/EngineBigFile", "Demo.mvn", bytes);
}

void Compositions() {
    Seed("engine/corpus/EngineComposition", "BaseCMO.cmo", ReadText(g_Root / "demo/Cmo/BaseCMO.cmo"));
    CKContext context("seeds");
    auto *array = static_cast<CKDataArray *>(context.CreateObject(CKCID_DATAARRAY, "SceneArray"));
    // An index of -1 adds the column at the end, so Scene is column 0 and Name column 1. The row
    // below fills only Scene, which leaves a text cell that was never set in the seed.
    array->InsertColumn(-1, CKARRAYTYPE_INT, "Scene");
    array->InsertColumn(-1, CKARRAYTYPE_STRING, "Name");
    const int row = array->AddRow();
    array->SetElementValue(row, 0, 11240);
    auto *sprite = context.CreateObject(CKCID_SPRITE, "sc11240-0-0");
    // SaveToText gets the objects to write as a list; an object made in the context but not listed
    // is not asked for.
    Seed("engine/corpus/EngineComposition", "tables.cmo", context.SaveToText({array, sprite}));

    // The 3D side: a lit mesh with a material channel, a light, a target camera.
    auto *shadow = static_cast<CKMaterial *>(context.CreateObject(CKCID_MATERIAL, "Shadow"));
    auto *mesh = static_cast<CKMesh *>(context.CreateObject(CKCID_MESH, "Ground"));
    // The counts are set before the setters that take an index. Vertex 0 is not positioned here
    // and keeps its initial place.
    mesh->SetVertexCount(3);
    mesh->SetVertexPosition(1, VxVector(0, 0, 1));
    mesh->SetVertexPosition(2, VxVector(1, 0, 0));
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    // After the positions and the face, because the normals are worked out from them.
    mesh->BuildNormals();
    mesh->AddChannel(shadow, false);
    auto *ground = static_cast<CK3dEntity *>(context.CreateObject(CKCID_3DOBJECT, "Ground"));
    ground->SetCurrentMesh(mesh);
    auto *light = static_cast<CKLight *>(context.CreateObject(CKCID_LIGHT, "Lamp"));
    light->SetQuadraticAttenuation(0.5f);
    auto *camera = static_cast<CKCamera *>(context.CreateObject(CKCID_TARGETCAMERA, "Eye"));
    camera->SetTarget(ground);
    camera->SetProjectionType(CK_ORTHOGRAPHICPROJECTION);
    Seed("engine/corpus/EngineComposition", "render.cmo",
         context.SaveToText({shadow, mesh, ground, light, camera}));
}

// A walk and a nod in the form platform/engine/ANIMATION.md gives, over the
// target's two parts, and the demo figure's walk as makefigure writes it.
void Animations() {
    // Picks the animation by its name; if none were called Walk, this seed would be left out
    // without an error.
    for (const figure::Animation &a : figure::Animations())
        if (a.name == "Walk")
            Seed("engine/corpus/EngineAnimationFile", "FigureWalk.nmo", a.file.dump());
    // The tracks arrays refer to objects by id: 2 and 3 belong to Walk, 5 to Nod. The first number
    // of a key is its time, and the keys stay within the clip's length, 0 to 30 for Walk and 0 to
    // 10 for Nod. Nod has neither linkedFps nor flags, so the seed also covers a clip that lacks
    // them, and both clips turn the same head part.
    Seed("engine/corpus/EngineAnimationFile", "Walk.nmo",
         R"({"format":"morvane-composition","version":1,"objects":[
 {"id":1,"class":"Keyed Animation","name":"Walk","length":30,"fps":30,"linkedFps":15,"flags":16,
  "interruptible":true,"tracks":[2,3]},
 {"id":2,"class":"Object Animation","part":"Pere","position":[[0,0,1,0],[15,0,1.1,-0.7],[30,0,1,-1.5]]},
 {"id":3,"class":"Object Animation","part":"Bip01 Head","rotation":[[0,0,0,0,1],[30,0,0.38,0,0.92]],
  "scale":[[0,1,1,1],[30,1,1.2,1]]},
 {"id":4,"class":"Keyed Animation","name":"Nod","length":10,"fps":25,"interruptible":false,"tracks":[5]},
 {"id":5,"class":"Object Animation","part":"Bip01 Head","rotation":[[0,0,0,0,1],[5,0.2,0,0,0.98],[10,0,0,0,1]]}]}
)");
}

void Dialogue() {
    // The writer is called in the order of the file: the concepts, each with conditions followed
    // by their reactions, then EndConcepts, the lines and End. Concept number 2 is passed over, so
    // the seed has a gap in its numbering, and the conditions come both with and without further
    // arguments.
    testing_support::DialogFileWriter file(1);
    file.Concept(0).Condition(-1).Reaction(204, 0, 1).Condition(-2).Reaction(204, 0, 2);
    file.Concept(1).Condition(102, 0, 5, 1).Reaction(200, 0).Condition(-3).Reaction(206, 7).Reaction(209);
    file.Concept(3).Condition(-2).Reaction(215);
    file.EndConcepts();
    testing_support::DialogLineRecord line;
    line.id = 7;
    line.stringId = "keeper_hello";
    line.scene = 101;
    line.heroineAnim = 0;
    line.characterAnim = 1;
    line.extraTime = 500;
    file.Line(line);
    file.End();
    Seed("framework/corpus/DialogFile", "Keeper.dlg", file.Bytes());
}

void Saves() {
    SaveGameData save;
    save.header.scene = 21030;
    save.header.year = 2026;
    save.companion.cutscene = 1;
    // emplace_back adds an empty record and returns it, so its id is filled in place; back() on
    // the next line is that same record.
    CopySaveId(save.concepts.emplace_back().id, "lamp_lit");
    save.concepts.back().activity = 1;
    CopySaveId(save.gameStates.emplace_back().id, "tide");
    save.gameStates.back().value = 3;
    // A name of exactly 24 characters, much longer than the other ids here, to exercise a long id.
    CopySaveId(save.items.emplace_back().id, "a_name_of_24_characters_");
    save.items.back().value = 2;
    save.scenes.push_back({21030, 1, 0});
    CopySaveId(save.cinematics.emplace_back().id, "intro");
    save.cinematics.back().value = 1;
    Bytes bytes = EncodeSaveFile(save);
    Seed("framework/corpus/SaveFile", "save0000.sav", bytes);
    // The oldest layout: no version word and no companion record.
    bytes.erase(bytes.begin() + 72, bytes.begin() + 100);
    // The version word goes second: taken away first, it would move the companion record from
    // bytes 72 to 99 down to 68 to 95, and the erase above would cut the wrong bytes. The result
    // is 32 bytes shorter than save0000.sav. These offsets are literals and must follow any change
    // of the layout that EncodeSaveFile writes.
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    Seed("framework/corpus/SaveFile", "save0001.sav", bytes);
}

void Fonts() {
    // The first line lists characters, one of them the single byte 0xE9 outside ASCII; two numbers
    // follow, then lines that pair a character with a number, one of them negative. Font_Small.dat
    // below stops after the numbers.
    Seed("interface/corpus/FontDescription", "Font_Menu.dat", "ABCabc.,!?\xE9\n14\n2\nA 3\nc -1\n");
    Seed("interface/corpus/FontDescription", "Font_Small.dat", "0123456789\n8\n1\n");
    // Box width and line height, then Shift-JIS text: kana, kanji, ASCII and a line break.
    Seed("interface/corpus/JapaneseText", "kana.txt",
         "\x50\x14\x82\xa0\x82\xa2\x82\xa4 Morvane\n\x93\xfa\x96\x7b");
    // The two leading bytes are a width of 32 and a line height of 16. A hex escape takes in every
    // hex digit that follows it, so the text after \x10 must not start with a digit or a letter
    // from A to F; T ends it here.
    Seed("interface/corpus/JapaneseText", "ascii.txt", "\x20\x10The lighthouse is closed tonight.");
}

void WaterMask() {
    // Magic, version, rows; each row its y and runs; each run x, a spare
    // field, its length and one opacity a pixel.
    std::string mask;
    // Appends four bytes, lowest first. The cast to unsigned comes before the shift, so the order
    // does not depend on the machine or the sign.
    auto put = [&](std::int32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            mask.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> shift));
    };
    // Comes out as the bytes 4D 53 4B 20, the text "MSK " with its space.
    put(0x204B534D);
    put(7);
    put(2);
    // Row 300 has one run of 6 pixels from x = 100, and the six bytes appended below must match
    // that length. Row 301 has no runs, which covers the empty row. The whole mask is 10 * 4 + 6 =
    // 46 bytes.
    put(300);
    put(1);
    put(100);
    put(99);
    put(6);
    mask += "\x10\x30\x50\x70\x90\xb0";
    put(301);
    put(0);
    Seed("media/corpus/WaterMask", "wa11240-0.msk", mask);
}

void Options() {
    CGameOptions options;
    options.SetSoundVolume(7);
    options.SetDetailLevel(2);
    options.SetSubtitles(1);
    // The unlocked rows follow the fields (unlocking here would save the file).
    Bytes bytes = options.ConfigBytes();
    // Each row number becomes a 32-bit integer, low byte first, so the bytes 0 0 0 0 3 0 0 0 are
    // added at the end.
    for (std::uint8_t row : {0, 3})
        bytes.insert(bytes.end(), {row, 0, 0, 0});
    Seed("options/corpus/ConfigDat", "Config.dat", bytes);
    // The version before: no control type.
    Bytes previous(bytes.begin(), bytes.begin() + 28);
    // Leaves out bytes 28 to 31, where the control type is, and keeps all that follows, the
    // unlocked rows included. As in Saves, the offsets are literals tied to the layout that
    // ConfigBytes writes.
    previous.insert(previous.end(), bytes.begin() + 32, bytes.end());
    // Puts the older version number over the first four bytes, low byte first, so that the header
    // agrees with the shortened body.
    for (int i = 0; i < 4; ++i)
        previous[i] = static_cast<std::uint8_t>(kConfigVersion2 >> (8 * i));
    Seed("options/corpus/ConfigDat", "Config-v2.dat", previous);
}

void Tables() {
    tables::SourceError error;
    GlobalListsFile lists;
    // The demo's sources go through the game's parser and encoder, so the seeds follow the present
    // binary format. A source that does not parse stops the run with its file and line.
    if (!tables::ParseGlobalListsSource(ReadText(g_Root / "demo/Data/GlobalLists.txt"), lists, error))
        throw std::runtime_error("demo/Data/GlobalLists.txt: line " + std::to_string(error.line));
    std::vector<tables::StringEntry> strings;
    if (!tables::ParseStringSource(ReadText(g_Root / "demo/Data/string.txt"), strings, error))
        throw std::runtime_error("demo/Data/string.txt: line " + std::to_string(error.line));
    const Bytes listBytes = tables::EncodeGlobalLists(lists);
    const Bytes stringBytes = tables::EncodeStringFile(strings);
    // The same bytes seed two targets, and so do the string bytes below: one encoded file is read
    // by two different readers.
    Seed("tables/corpus/GlobalListsFile", "GlobalLists.dat", listBytes);
    Seed("tables/corpus/GlobalArrayLoad", "GlobalLists.dat", listBytes);
    Seed("tables/corpus/StringFile", "string.dat", stringBytes);
    Seed("player/corpus/PlayerStringTable", "string.dat", stringBytes);
}

void PlayerFiles() {
    // These are copied byte for byte; a demo file that is missing ends the run through the
    // exception in ReadText.
    Seed("player/corpus/PlayerIni", "player.ini", ReadText(g_Root / "demo/player.ini"));
    Seed("player/corpus/SubTitles", "subtitle.dat", ReadText(g_Root / "demo/Data/subtitle.dat"));
    Seed("os/corpus/InputScript", "headless.input", ReadText(g_Root / "demo/headless.input"));
}

void InstallLog() {
    // Every entry is a tag, its text and a CR LF. The copy tag appears twice, once with a single
    // path and once with two paths joined by " > ", so that both shapes are in the seed. The first
    // tag is turned into a std::string so that + joins text.
    const std::string log =
        std::string(setup::kTagMadeDir) + "C:\\Games\\Morvane 2\r\n" + std::string(setup::kTagFileCopy) +
        "player.exe\r\n" + std::string(setup::kTagFileCopy) + "Dlls\\Morvane.dll > Dlls\\Morvane.dll\r\n" +
        std::string(setup::kTagFileOverwrite) + "Data\\string.dat\r\n" + std::string(setup::kTagFileDel) +
        "Temp\\setup.tmp\r\n" + std::string(setup::kTagShellLink) + "C:\\Start Menu\\Morvane 2.lnk\r\n";
    Seed("utilities/corpus/InstallLog", "INSTALL.LOG", log);
}

void Videos() {
    video::VideoContent content;
    content.Width = 8;
    content.Height = 4;
    content.FrameRate = 15;
    for (int frame = 0; frame < 3; ++frame) {
        video::VideoFrame pictures;
        // The middle frame is one flat colour and the outer two are the pattern, with 0 or 2 added
        // to each pixel, so the video holds both large changes and a uniform picture.
        for (std::uint32_t pixel : Pattern(8, 4))
            pictures.Pixels.push_back(frame == 1 ? 0xFF102030u : pixel + static_cast<std::uint32_t>(frame));
        content.Frames.push_back(pictures);
    }
    Seed("video/corpus/VideoFile", "bars.bik", video::EncodeVideo(content));
    // From here content only gains parts, and each seed is written from its state at that moment:
    // first silent, then with sound, and last with alpha. Moving the alpha line up would change
    // the two standard formats as well.
    content.SoundRate = 8000;
    content.SoundChannels = 2;
    // 400 frames at 8000 Hz last 50 ms, less than one picture at 15 a second, so the sound ends
    // long before the three pictures do.
    content.Samples = Tone(400, 2);
    Seed("video/corpus/VideoFile", "bars-tone.bik", video::EncodeVideo(content));
    Seed("video/corpus/VideoFile", "bars-tone-webm.bik",
         video::EncodeStandardVideo(content, video::StandardFormat::WebmVp8));
    Seed("video/corpus/VideoFile", "bars-tone-ogg.bik",
         video::EncodeStandardVideo(content, video::StandardFormat::OggTheora));
    content.HasAlpha = true;
    Seed("video/corpus/VideoFile", "bars-tone-alpha.bik", video::EncodeVideo(content));
}

// The authoring tools' files: a bounding-box scene list, an area warp table
// (two records of nine little-endian integers) and crop files of masks and videos.
void AuthoringFiles() {
    // The lines have different numbers of entries, three and then two, and the first repeats a
    // number.
    Seed("authoring/corpus/BoxSceneList", "M2.txt", "21090 21090 21030\n12345 10101\n");
    Seed("authoring/corpus/CropCoordinates", "CropCoordsshrock.txt", "other.tga 1 1\nshrock-01.tga 120 40\n");
    Seed("authoring/corpus/VideoCropFile", "ab21030-01.txt", "Crop coordinates\nab21030-01 bik 120, 340\n");
    Bytes table;
    // Nine values make a record, so the list must stay a multiple of nine: here 18 values, 72
    // bytes. The second record has the first two numbers of the first in reverse order, and the -1
    // is stored as four bytes of 0xFF.
    for (std::int32_t value : {21030, 21040, 0, -1, 0, 0, 0, 0, 0, 21040, 21030, 0, 0, 0, 0, 0, 0, 0})
        for (int shift = 0; shift < 32; shift += 8)
            table.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    Seed("authoring/corpus/AreaWarpTable", "harbour.dat", table);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds REPOSITORY\n");
        return 2;
    }
    // Used as given, so a relative path such as . counts from the folder the program is started
    // in.
    g_Root = argv[1];
    // One handler serves all groups: the runtime errors thrown above and those of std::filesystem
    // both derive from std::exception. The exit code is 1 here and 2 for wrong arguments.
    try {
        Pictures();
        Sounds();
        BigFile();
        Compositions();
        Animations();
        Dialogue();
        Saves();
        Fonts();
        WaterMask();
        Options();
        Tables();
        PlayerFiles();
        InstallLog();
        Videos();
        AuthoringFiles();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", failure.what());
        return 1;
    }
    return 0;
}
