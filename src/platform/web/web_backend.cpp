/*
 * Runs the game inside a browser page: the C++ side decides what is drawn, played or stored, and
 * small JavaScript calls into Module.tm carry it out. The page drives the program. Once RunInPage
 * has begun the App, the page calls tm_web_turn step by step, while its other callbacks queue
 * input and page events that PollEvents hands on. Render rereads the canvas size, then draws the
 * world and the interface on top, using pictures uploaded under an id and kept by name and size.
 * Init must come first, as it reads the canvas size and installs the hooks that Shutdown removes.
 */
#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/particles.h"
#include "platform/perf_counters.h"
#include "platform/picture_sizes.h"
#include "platform/pictures.h"
#include "platform/render.h"
#include "platform/save_transfer.h"
#include "platform/text_layout.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "platform/world_draw_list.h"

// The page's side of drawing, input, sound and storage is web_runtime.js (Module.tm); these
// are the calls into it.
// clang-format off
EM_JS(void, tm_js_canvas_size, (int* w, int* h), {
    const s = Module.tm.canvasSize();
    HEAP32[w >> 2] = s[0];
    HEAP32[h >> 2] = s[1];
});
EM_JS(double, tm_js_now, (), { return performance.now() / 1000; });
// Despite its name this takes a delay in seconds, not a moment on the tm_js_now clock. 0 asks for
// a turn right away, and WaitForEvent passes -1 when there is no finite deadline.
EM_JS(void, tm_js_wake_at, (double seconds), { Module.tm.wakeAfter(seconds); });
EM_JS(void, tm_js_frame_begin, (double r, double g, double b, int fill), { Module.tm.frameBegin(r, g, b, fill); });
EM_JS(void, tm_js_layer_begin, (double r, double g, double b), { Module.tm.layerBegin(r, g, b); });
EM_JS(void, tm_js_layer_end, (), { Module.tm.layerEnd(); });
EM_JS(void, tm_js_layer_copy, (), { Module.tm.layerCopy(); });
// The subarray is a view into the program's memory, not a copy. The caller's bitmap may be gone
// soon after the call, so the page has to take the pixels before it returns.
EM_JS(void, tm_js_picture, (int id, const std::uint8_t* rgba, int w, int h), {
    Module.tm.picture(id, HEAPU8.subarray(rgba, rgba + w * h * 4), w, h);
});
EM_JS(void, tm_js_emoji, (int id, const char* text, int px), { Module.tm.emoji(id, UTF8ToString(text), px); });
EM_JS(void, tm_js_forget_pictures, (), { Module.tm.forgetPictures(); });
EM_JS(void, tm_js_draw, (int id, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh,
                         float r, float g, float b, float a, float angle, int flip), {
    Module.tm.draw(id, sx, sy, sw, sh, dx, dy, dw, dh, r, g, b, a, angle, flip);
});
EM_JS(void, tm_js_fill, (float r, float g, float b, float a, float x, float y, float w, float h), {
    Module.tm.fill(r, g, b, a, x, y, w, h);
});
EM_JS(void, tm_js_text, (const char* text, float x, float y, float w, int px, int bold, int align, float skip,
                         float scale, float r, float g, float b, float a, float or_, float og, float ob, float oa), {
    Module.tm.text(UTF8ToString(text), x, y, w, px, bold, align, skip, scale, r, g, b, a, or_, og, ob, oa);
});
EM_JS(void, tm_js_clip_push, (float x, float y, float w, float h), { Module.tm.clipPush(x, y, w, h); });
EM_JS(void, tm_js_clip_pop, (), { Module.tm.clipPop(); });
EM_JS(double, tm_js_measure, (const char* text, int bold, int px), {
    return Module.tm.measure(UTF8ToString(text), bold, px);
});
EM_JS(void, tm_js_open_url, (const char* url), { Module.tm.openUrl(UTF8ToString(url)); });
EM_JS(int, tm_js_copy_text, (const char* text), { return Module.tm.copyText(UTF8ToString(text)); });
// HEAP16 is indexed in 16-bit units, so the byte address is halved: samples at address 4096 start
// at index 2048. The count is already in samples and is added after the shift.
EM_JS(void, tm_js_sound_make, (int id, const std::int16_t* samples, int count, int rate), {
    Module.tm.soundMake(id, HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});
EM_JS(int, tm_js_sound_play, (int id, float volume, float pitch, int loop), {
    return Module.tm.soundPlay(id, volume, pitch, loop);
});
EM_JS(void, tm_js_sound_stop, (int voice), { Module.tm.soundStop(voice); });
EM_JS(void, tm_js_sound_set, (int voice, float volume, float pitch), { Module.tm.soundSet(voice, volume, pitch); });
EM_JS(int, tm_js_sound_playing, (int voice), { return Module.tm.soundPlaying(voice); });
EM_JS(void, tm_js_flush_saves, (int ticket), { Module.tm.flushSaves(ticket); });
// 0 gives the page's folder: of the path "/game/index.html" the part up to the last slash,
// "/game/", is kept. Other values give the browser's languages, one a line. The caller owns the
// returned string and releases it with free.
EM_JS(char*, tm_js_string, (int what), {
    const s = what === 0 ? location.origin + location.pathname.substring(0, location.pathname.lastIndexOf("/") + 1)
                         : (navigator.languages || [navigator.language || "en"]).join("\n");
    return Module.tm.newString(s);
});
// The answer as "status\nbody", or "0\nwhy" when none came.
EM_JS(char*, tm_js_http, (const char* method, const char* url, const char* token, const char* body), {
    return Module.tm.newString(Module.tm.http(UTF8ToString(method), UTF8ToString(url), UTF8ToString(token),
                                          UTF8ToString(body)));
});
// Here slice makes a copy, unlike the views handed over for pictures and sounds, so the file's
// bytes outlive the C++ string they came from.
EM_JS(void, tm_js_offer_file, (const char* name, const std::uint8_t* bytes, int size), {
    Module.tm.offerFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, tm_js_ask_file, (), { Module.tm.askFile(); });
EM_JS(int, tm_js_share, (const char* title, const char* text, const char* url), {
    return Module.tm.share(UTF8ToString(title), UTF8ToString(text), UTF8ToString(url));
});
EM_JS(void, tm_js_page_language, (const char* code), { document.documentElement.lang = UTF8ToString(code); });
EM_JS(void, tm_js_restart, (), { Module.tm.restart(); });
// clang-format on

namespace Platform {

namespace {

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color Tinted(Color c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}

// A box on the canvas, from its top left.
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

// Measures with the page's fonts, the ones labels are drawn in.
class CanvasMeasurer final : public ITextMeasurer {
  public:
    float LineWidth(const std::string& line, bool bold, int px) override {
        // The size's digits end at the b or r, so two different labels cannot share a key: "Play"
        // in bold at 24 pixels becomes "24bPlay".
        const std::string key = std::to_string(px) + (bold ? "b" : "r") + line;
        if (auto it = _widths.find(key); it != _widths.end()) return it->second;
        // Labels with changing numbers would fill the cache without end. It is emptied before the
        // new entry goes in, so the width just measured stays.
        if (_widths.size() > 20000) _widths.clear();
        return _widths[key] = static_cast<float>(tm_js_measure(line.c_str(), bold ? 1 : 0, px));
    }
    // The same spacing the headless table measures with: labels are laid out as they are there.
    float LineSkip(bool bold, int px) override { return _table.LineSkip(bold, px); }

  private:
    TableTextMeasurer _table;
    std::unordered_map<std::string, float> _widths;
};

class PageClipboard final : public IClipboard {
  public:
    bool SetText(const std::string& text) override {
        // Kept even if the page refuses the copy, so pasting within the game still works.
        _last = text;
        return tm_js_copy_text(text.c_str()) != 0;
    }
    // Reading the system clipboard needs a permission prompt; what the game put there is enough.
    std::string GetText() override { return _last; }

  private:
    std::string _last;
};

// Web Audio: every clip is made into a buffer the first time it plays (the page's context is
// unlocked by the first tap), and voices are buffer sources with a gain.
class WebAudio final : public IAudioBackend {
  public:
    int PlayVoice(const AudioClip& clip, float volume, float pitch, bool loop) override {
        // Voice 0 means nothing is playing. The other calls ignore voices that are not positive,
        // so a caller may keep a 0 and pass it on without checking.
        const int id = ClipId(clip.name);
        if (id == 0) return 0;
        // A pitch of zero or less is replaced by normal speed.
        return tm_js_sound_play(id, volume, pitch > 0 ? pitch : 1, loop ? 1 : 0);
    }
    void StopVoice(int voice) override {
        if (voice > 0) tm_js_sound_stop(voice);
    }
    void SetVoice(int voice, float volume, float pitch) override {
        if (voice > 0) tm_js_sound_set(voice, volume, pitch);
    }
    bool VoicePlaying(int voice) const override { return voice > 0 && tm_js_sound_playing(voice) != 0; }
    void Update(float) override {}

  private:
    static constexpr int kRate = 44100;
    // Returns the page's buffer id for a clip, making the buffer on first use. 0 stands for a clip
    // without sound.
    int ClipId(const std::string& name) {
        if (auto it = _clips.find(name); it != _clips.end()) return it->second;
        const ISoundProvider* sounds = Audio::Sounds();
        const std::vector<std::int16_t> samples =
            sounds ? sounds->Samples(name, kRate) : std::vector<std::int16_t>{};
        if (samples.empty()) {
            Log::Warning("No sound made for {0}", name);
            // The failure is remembered as well, so the samples are not asked for again and the
            // warning appears once for each name.
            return _clips[name] = 0;
        }
        // Names are not removed from the map, so its size plus one is a fresh id. Silent clips
        // take a place too: after two clips, one of them silent, the next id is 3.
        const int id = static_cast<int>(_clips.size()) + 1;
        tm_js_sound_make(id, samples.data(), static_cast<int>(samples.size()), kRate);
        return _clips[name] = id;
    }
    std::map<std::string, int> _clips;
};

// The save goes out as a download and comes back through the page's file picker.
class PageSaveTransfer final : public ISaveTransfer {
  public:
    void Offer(const std::string& fileName, const std::string& bytes) override {
        tm_js_offer_file(fileName.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         static_cast<int>(bytes.size()));
    }
    void Ask() override { tm_js_ask_file(); }
    // Reloaded once what was written is in IndexedDB: the new page reads it at its start.
    void Restart() override { tm_js_restart(); }
};

// The page's loop: the App and the wish of the last turn.
struct PageLoop {
    // Not owned. Turns keep using it after RunInPage has returned, so the App has to live as long
    // as the page may call.
    App* app = nullptr;
    // Set when the App has ended or could not begin; from then on tm_web_turn answers 2 without
    // touching the App.
    bool done = false;
};
PageLoop& Loop() {
    static PageLoop loop;
    return loop;
}

std::function<void(const std::string&)>& StorageProblemListener() {
    static std::function<void(const std::string&)> tell;
    return tell;
}
// Callbacks of saves still on their way, by ticket. tm_web_flushed takes each out as its answer
// arrives.
std::map<int, std::function<void(const std::string&)>>& FlushWaiters() {
    static std::map<int, std::function<void(const std::string&)>> waiters;
    return waiters;
}

}  // namespace

struct WebBackend::Impl {
    // Canvas size in pixels. Render, Init and PollEvents refresh it from the page, and the flips
    // from y-up to y-down depend on outH being current.
    int outW = 720, outH = 1280;
    bool pointerDown = false;
    bool started = false;
    CanvasMeasurer measurer;

    struct Picture {
        // The number the page knows the picture by. The pixels themselves are not kept on this
        // side.
        int id = 0;
        int w = 0, h = 0;
        // Width of the nine-slice frame in this picture's own pixels; 0 means it is copied whole.
        int border = 0;
    };
    // Keyed by name together with the size drawn. Pointers to the entries survive later
    // insertions, as an unordered_map does not move its elements, but they end when ForgetPictures
    // clears the map.
    std::unordered_map<std::string, Picture> pictures;
    PictureSizes sizes;
    bool Kept(const std::string& key) const { return pictures.count(key) > 0; }
    // Not reset by ForgetPictures, so an id from before a renewal is not given to another picture.
    int nextPicture = 1;
    // Running estimate at four bytes a pixel, compared with the bound in Render.
    std::size_t pictureBytes = 0;
    // Slicing and text layouts, kept while their inputs stay the same.
    std::unordered_map<std::string, TextFit> fits;

    // Uploads a bitmap and remembers it under the key. An empty bitmap gives null and leaves
    // nothing behind, so callers must check before they draw.
    const Picture* Add(const std::string& key, const Bitmap& img, int border) {
        if (img.Empty()) return nullptr;
        Picture p{nextPicture++, img.width, img.height, border};
        tm_js_picture(p.id, reinterpret_cast<const std::uint8_t*>(img.pixels.data()), img.width, img.height);
        PerfCounters::CountTextureUpload();
        pictureBytes += img.pixels.size() * 4;
        return &(pictures[key] = p);
    }
    // Drops both sides' pictures together. The kept layer and the size records go too, since they
    // describe pictures that no longer exist. Call it between frames: a Picture pointer still held
    // would dangle.
    void ForgetPictures() {
        layer = StillLayer{};
        pictures.clear();
        sizes.Forget();
        pictureBytes = 0;
        tm_js_forget_pictures();
    }
    // The page draws the glyph with its own fonts, so no bitmap is made here. The picture is a
    // square: at 64 pixels it counts 64 x 64 x 4 = 16384 bytes.
    const Picture* Emoji(const std::string& utf8, float drawPx) {
        const PictureSizes::Choice size =
            sizes.Emoji(utf8, drawPx, [this](const std::string& k) { return Kept(k); });
        const int px = size.w;
        const std::string& key = size.key;
        if (auto it = pictures.find(key); it != pictures.end()) return &it->second;
        if (utf8.empty()) return nullptr;
        Picture p{nextPicture++, px, px, 0};
        tm_js_emoji(p.id, utf8.c_str(), px);
        pictureBytes += static_cast<std::size_t>(px) * px * 4;
        return &(pictures[key] = p);
    }
    // Returns the picture to use for a name at a drawn size, making it if it is not kept yet. Null
    // means there is nothing to draw. A sliceScale above 0 asks for a picture whose corners suit
    // that scale; 0 is for pictures copied whole.
    const Picture* Find(const std::string& name, float drawW, float drawH, float sliceScale = 0) {
        // The prefix has six characters and what follows is the emoji itself. The longer side
        // decides the size, so the square glyph is not too coarse either way.
        if (name.rfind("emoji:", 0) == 0) return Emoji(name.substr(6), std::max(drawW, drawH));
        const std::optional<PictureSizes::Choice> size = sizes.For(
            name, drawW, drawH, sliceScale, outW, outH, [this](const std::string& k) { return Kept(k); });
        if (!size) return nullptr;
        const std::string& key = size->key;
        if (auto it = pictures.find(key); it != pictures.end()) return &it->second;
        return Add(key, Pictures::Draw(name, size->w, size->h), size->border);
    }

    // Every picture copy ends up here. Without src the whole picture is used; with it, just that
    // part, in the picture's own pixels. Invisible or empty copies are left out before they count
    // as a draw call.
    void Copy(const Picture& p, Box d, Color c, float angle = 0, bool flip = false,
              const Box* src = nullptr) {
        if (c.a <= 0.001f || d.w <= 0 || d.h <= 0) return;
        const Box s = src ? *src : Box{0, 0, static_cast<float>(p.w), static_cast<float>(p.h)};
        PerfCounters::CountDrawCall();
        tm_js_draw(p.id, s.x, s.y, s.w, s.h, d.x, d.y, d.w, d.h, c.r, c.g, c.b, c.a, angle, flip ? 1 : 0);
    }
    void FillColour(Color base, Box d, Color c) {
        const float a = base.a * c.a;
        if (a <= 0.001f) return;
        PerfCounters::CountDrawCall();
        tm_js_fill(base.r * c.r, base.g * c.g, base.b * c.b, a, d.x, d.y, d.w, d.h);
    }
    // A picture that is one plain colour is painted as a rectangle and needs no upload. False
    // means nothing was drawn, and the caller goes on with the real picture.
    bool FillFlat(const std::string& name, Box d, Color c) {
        const std::optional<Color> flat = Pictures::Info(name).flat;
        if (!flat) return false;
        FillColour(*flat, d, c);
        return true;
    }
    // Copies a framed picture in nine pieces: corners keep their size, edges stretch one way, the
    // middle both. A 64 x 64 picture with border 16, drawn 200 wide at x 0, is cut at 0, 16, 48,
    // 64 and lands at 0, 16, 184, 200.
    void CopySliced(const Picture& r, Box d, Color c) {
        // Held to half the picture, so the left and right cuts cannot cross.
        const int b = std::min({r.border, r.w / 2, r.h / 2});
        if (b <= 0) return Copy(r, d, c);
        // A target narrower than two corners squeezes them: at width 20 and border 16 each gets
        // 10, and the middle column shrinks to nothing.
        const float bw = std::min(static_cast<float>(b), d.w / 2),
                    bh = std::min(static_cast<float>(b), d.h / 2);
        const float sx[4] = {0, static_cast<float>(b), static_cast<float>(r.w - b), static_cast<float>(r.w)};
        const float sy[4] = {0, static_cast<float>(b), static_cast<float>(r.h - b), static_cast<float>(r.h)};
        const float dx[4] = {d.x, d.x + bw, d.x + d.w - bw, d.x + d.w};
        const float dy[4] = {d.y, d.y + bh, d.y + d.h - bh, d.y + d.h};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const Box s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                const Box o{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                // Skips the pieces that have no area, such as the middle of a target just two
                // corners wide.
                if (s.w > 0 && s.h > 0 && o.w > 0 && o.h > 0) Copy(r, o, c, 0, false, &s);
            }
    }
    // Nine-sliced with corners at `scale` times their designed size, put together once at its
    // final size so a panel is one copy.
    void DrawSliced(const std::string& name, Box d, Color col, float scale) {
        const Picture* reg = Find(name, d.w, d.h, scale);
        if (!reg) return;
        // The assembled picture has whole pixels, so its key and its bitmap use the rounded size
        // while the copy below still goes to the exact box.
        const int iw = static_cast<int>(std::lround(d.w)), ih = static_cast<int>(std::lround(d.h));
        // The width of the source is part of the key, because corners from another source size
        // look different: "panel#sliced64=200x100" is a 64 wide source put together at 200 by 100.
        const std::string key =
            name + "#sliced" + std::to_string(reg->w) + "=" + std::to_string(iw) + "x" + std::to_string(ih);
        const Picture* whole = nullptr;
        if (auto it = pictures.find(key); it != pictures.end()) whole = &it->second;
        // The size keeper decides whether this exact size may have a picture of its own. If not,
        // the panel is still drawn, in nine copies from the source picture.
        if (!whole && iw > 0 && ih > 0 &&
            sizes.ExactAllowed(name + "#sliced", key, [this](const std::string& k) { return Kept(k); })) {
            const PictureInfo info = Pictures::Info(name);
            // The pixels have to be drawn again, since reg holds just an id and measurements.
            // Adding the result below does not invalidate reg, which may still be needed for the
            // fallback.
            const Bitmap base = Pictures::Draw(name, reg->w, reg->h);
            if (!base.Empty() && info.known) whole = Add(key, NineSlice(base, reg->border, iw, ih), 0);
        }
        if (whole)
            Copy(*whole, d, col);
        else
            CopySliced(*reg, d, col);
    }

    void Text(const std::string& text, Box block, int px, bool bold, int align, float scale, Color c,
              Color outline) {
        if (text.empty() || c.a <= 0.001f) return;
        PerfCounters::CountDrawCall();
        // The page gets the line spacing from the measurer instead of choosing its own, so several
        // lines land where the layout expected them.
        tm_js_text(text.c_str(), block.x, block.y, block.w, px, bold ? 1 : 0, align,
                   measurer.LineSkip(bold, px), scale, c.r, c.g, c.b, c.a, outline.r, outline.g, outline.b,
                   outline.a);
    }

    // Returns the cached layout of a label. The reference holds until a later call empties the
    // cache, so use it before asking for another label. A label property that affects the layout
    // must also enter the key, or a stale layout is shown.
    const TextFit& FitOf(const Platform::Text& label, const RectTransform& box, float scale) {
        const Rect r = box.GetRect();
        // The text is followed by numbers, each behind a separator character. Box sizes count in
        // quarter pixels, so tiny shifts share a layout: at scale 1, widths 100.1 and 100.0 both
        // give 400, while 100.2 gives 401.
        std::string key = label.text;
        for (int v :
             {label.fontSize, label.FitFloor(), static_cast<int>(label.bold), static_cast<int>(label.wrap),
              static_cast<int>(label.shrinkToFit), static_cast<int>(std::lround(r.width * scale * 4)),
              static_cast<int>(std::lround(r.height * scale * 4)),
              static_cast<int>(std::lround(scale * 1000))})
            key += '\x1F' + std::to_string(v);
        if (auto it = fits.find(key); it != fits.end()) return it->second;
        // Emptied before the insertion, so the reference returned below is to a live entry.
        if (fits.size() > 2000) fits.clear();
        return fits[key] = Platform::FitLabel(measurer, label, box, scale);
    }

    // ---------------------------------------------------------------- the world
    std::vector<WorldDrawItem> items;
    // The world drawn far to near up to the first thing that changed is kept as one picture of
    // the screen: a frame with nothing new there copies it and draws only what follows (a tile
    // in flight, coins, sparkles). A drawing device without a graphics card of its own pays for
    // every picture it copies, so this is most of a frame's cost saved there.
    StillLayer layer;

    // Draws the renderers back to front, in two parts: the unchanged beginning comes from the kept
    // layer, the rest is drawn directly. Without a camera the frame is just the background colour.
    void DrawWorld(World& world) {
        Camera* cam = Camera::Main();
        const Color bg = cam ? cam->backgroundColor : Color{0.55f, 0.8f, 0.95f, 1};
        items.clear();
        if (!cam) {
            tm_js_frame_begin(bg.r, bg.g, bg.b, 1);
            return;
        }
        CollectWorldDrawItems(world, *cam, outW, outH, bg, true, items);
        // Pixels per world unit. orthographicSize is half the visible height, so 1280 pixels at
        // size 5 give 128 pixels a unit.
        const float ppu = static_cast<float>(outH) / (2 * cam->orthographicSize);
        const std::size_t n = items.size();
        StillLayer::Plan plan = layer.Decide(items, outW, outH);
        // The plan asks for a new layer of the first redraw items. With 50 items and redraw 40,
        // the layer takes items 0 to 39 and the frame then draws 40 to 49 itself. This happens
        // before the frame begins, since it paints into the layer.
        if (plan.redraw > 0) {
            tm_js_layer_begin(bg.r, bg.g, bg.b);
            for (std::size_t i = 0; i < plan.redraw; ++i) DrawItem(*cam, ppu, *items[i].renderer);
            tm_js_layer_end();
            layer.Drawn(items, plan.redraw, outW, outH);
            // The items just painted count as kept, so the loop below does not draw them a second
            // time.
            plan.kept = plan.redraw;
        }
        // Tells the layer what this frame showed, which it needs to judge the next one.
        layer.FrameDone(items, plan.kept);
        // The kept picture covers the whole screen: no need to paint the background under it.
        tm_js_frame_begin(bg.r, bg.g, bg.b, plan.kept == 0 ? 1 : 0);
        if (plan.kept > 0) tm_js_layer_copy();
        for (std::size_t i = plan.kept; i < n; ++i) DrawItem(*cam, ppu, *items[i].renderer);
    }

    // Draws one renderer according to its kind; other kinds are passed over. Positions are turned
    // from world units into canvas pixels with y pointing down.
    void DrawItem(Camera& cam, float ppu, Renderer& r) {
        GameObject* g = r.gameObject();
        auto toScreen = [&](Vector3 w) {
            const Vector3 s = cam.WorldToScreenPoint(w);
            // Screen points count from the bottom and the canvas from the top: on a 1280 high
            // canvas, y 300 becomes 980.
            return Vector2{s.x, static_cast<float>(outH) - s.y};
        };
        if (auto* sr = dynamic_cast<SpriteRenderer*>(&r)) {
            const Vector3 sc = g->LossyScale();
            // The scale's sign is dropped, because a box needs a positive size.
            const float w = std::abs(sr->size.x * sc.x) * ppu, h = std::abs(sr->size.y * sc.y) * ppu;
            if (w < 0.5f || h < 0.5f) return;
            const Vector2 c = toScreen(g->Position());
            const Box dst{c.x - w / 2, c.y - h / 2, w, h};
            // Flipping y reverses the sense of rotation, so the angle changes its sign.
            const float angle = -g->Rotation();
            const MaterialPropertyBlock& pb = r.PropertyBlock();
            if (r.material == kTileMaterial) {
                const float dark = std::clamp(pb.GetFloat("_Darkness", 0), 0.0f, 1.0f);
                Color tint = Multiply(sr->color, pb.GetColor("_Color", Color::White()));
                // Full darkness takes away 30 percent: 1 gives a factor of 0.7 and 0.5 gives 0.85.
                // Alpha is not darkened, and the face below shares the same tint.
                const float k = 1 - 0.3f * dark;
                tint = {tint.r * k, tint.g * k, tint.b * k, tint.a * r.alpha};
                const PictureInfo info = Pictures::Info(sr->sprite.name);
                if (!sr->sprite.Empty())
                    if (const Picture* tile = Find(sr->sprite.name, w, h)) Copy(*tile, dst, tint, angle);
                const Texture icon = pb.GetTexture("_MainTex1");
                if (!icon.Empty()) {
                    // Face size and raise are fractions of the tile's drawn size, so the face
                    // grows and shrinks with it.
                    const float iw = w * info.overlaySize, ih = h * info.overlaySize;
                    // The face is raised above the tile's centre; turn that offset with the tile.
                    const float rad = g->Rotation() * 3.14159265f / 180;
                    const float raise = h * info.overlayRaise;
                    // At rotation 0 the offset is straight up by raise. At 90 degrees sin is 1 and
                    // cos 0, so it points left, the way the tile's top has turned.
                    const float ix = c.x - std::sin(rad) * raise, iy = c.y - std::cos(rad) * raise;
                    if (const Picture* ic = Find(icon.name, iw, ih))
                        Copy(*ic, Box{ix - iw / 2, iy - ih / 2, iw, ih}, tint, angle);
                }
            } else if (!sr->sprite.Empty()) {
                // A plain fill has no angle, so a turned sprite must take the picture path.
                if (angle == 0 && FillFlat(sr->sprite.name, dst, Tinted(sr->color, r.alpha))) return;
                const PictureInfo info = Pictures::Info(sr->sprite.name);
                // Slicing knows neither rotation nor mirroring. Sprites that need one of them are
                // copied whole further down.
                if (angle == 0 && !sr->flipX && info.border > 0) {
                    // The smaller ratio, so corners do not outgrow the tighter side: base 100 x 50
                    // drawn at 200 x 75 gives the lesser of 2 and 1.5, which is 1.5.
                    const float k = std::min(w / static_cast<float>(info.baseWidth),
                                             h / static_cast<float>(info.baseHeight));
                    DrawSliced(sr->sprite.name, dst, Tinted(sr->color, r.alpha), k);
                    return;
                }
                if (const Picture* p = Find(sr->sprite.name, w, h))
                    Copy(*p, dst, Tinted(sr->color, r.alpha), angle, sr->flipX);
            }
        } else if (auto* tr = dynamic_cast<TextRenderer*>(&r)) {
            float scale = std::abs(g->LossyScale().y);
            if (scale < 0.01f) return;
            // Almost 1 is treated as 1, so a rounding error in the transform does not leave the
            // text slightly resized.
            if (std::abs(scale - 1) < 0.01f) scale = 1;
            // The font size leaves the object's scale out. A label that grows or shrinks thus
            // keeps its cached width and is scaled when drawn.
            const int px = static_cast<int>(std::lround(tr->fontSize * ppu));
            if (px < 1) return;
            const Vector2 c = toScreen(g->Position());
            const float w = measurer.LineWidth(tr->text, tr->bold, px) * scale;
            const float h = static_cast<float>(px) * scale;
            // The object's position is the anchor: the text's left edge, middle or right edge,
            // depending on the alignment.
            const float x = tr->align == TextAlign::Left     ? c.x
                            : tr->align == TextAlign::Center ? c.x - w / 2
                                                             : c.x - w;
            // World labels sit on busy backgrounds: a soft dark outline keeps them readable.
            const Color outline{0.25f, 0.15f, 0.1f, 0.8f * tr->color.a * r.alpha};
            // Alignment is passed as 0, left, because x has already been moved for it.
            Text(tr->text, Box{x, c.y - h / 2, w, h}, px, tr->bold, 0, scale, Tinted(tr->color, r.alpha),
                 outline);
        } else if (auto* pe = dynamic_cast<ParticleEmitter*>(&r)) {
            if (pe->Particles().empty() || pe->sprite.Empty()) return;
            // One picture at the starting size serves the whole emitter. Particles that grow or
            // shrink scale it, so no new picture is needed for each size.
            const float typical = pe->startSize * ppu;
            const Picture* reg = Find(pe->sprite.name, typical, typical);
            if (!reg) return;
            for (const auto& p : pe->Particles()) {
                const float s = pe->SizeOf(p) * ppu;
                if (s < 0.5f) continue;
                const Vector2 c = toScreen(p.position);
                Copy(*reg, Box{c.x - s / 2, c.y - s / 2, s, s},
                     Color{pe->color.r, pe->color.g, pe->color.b, pe->AlphaOf(p)}, -p.rotation);
            }
        }
    }

    // ---------------------------------------------------------------- the interface
    void DrawInterface() {
        // Canvases are painted in the order the list gives them, so a later one covers an earlier
        // one.
        for (Canvas* c : UiSystem::Canvases()) {
            if (!c->IsActiveAndEnabled()) continue;
            DrawUiNode(*c->gameObject(), 1);
        }
    }

    // Draws a node and then its children, so children lie on top. Alpha and tint come by value and
    // are multiplied on the way down; a change made here reaches the subtree but not the siblings.
    void DrawUiNode(const GameObject& g, float parentAlpha, Color tint = Color::White()) {
        if (!g.ActiveInHierarchy()) return;
        float alpha = parentAlpha;
        // Group alphas multiply: a group at 0.5 inside another at 0.5 shows its content at 0.25.
        if (auto* cg = g.GetComponent<CanvasGroup>()) alpha *= cg->alpha;
        // Alpha can be judged for the whole subtree here, so a faded-out panel costs no further
        // work.
        if (alpha <= 0.001f) return;
        // Done before anything is drawn, so a control's state colours its own graphics and its
        // children alike, whatever the order of the components.
        for (const auto& c : g.Components())
            if (auto* sel = dynamic_cast<const Selectable*>(c.get())) tint = Multiply(tint, sel->Tint());
        auto* rt = g.GetComponent<RectTransform>();
        bool clipped = false;
        if (rt) {
            const Rect sr = rt->GetScreenRect();
            // The box needs its top edge, so the height is taken off as well: on a 1280 high
            // canvas, a rectangle at y 100 with height 200 starts at 980.
            const Box d{sr.x, static_cast<float>(outH) - sr.y - sr.height, sr.width, sr.height};
            Canvas* canvas = rt->GetCanvas();
            const float k = canvas ? canvas->ScaleFactor() : 1;
            for (const auto& comp : g.Components()) {
                auto* gr = dynamic_cast<Graphic*>(comp.get());
                if (!gr || !gr->Enabled()) continue;
                const Color col{gr->color.r * tint.r, gr->color.g * tint.g, gr->color.b * tint.b,
                                gr->color.a * tint.a * alpha};
                if (auto* im = dynamic_cast<Image*>(gr)) {
                    DrawImage(g, *im, d, col, k);
                } else if (auto* tx = dynamic_cast<Platform::Text*>(gr)) {
                    const Rect raw = rt->GetRect();
                    // The scale left over once the canvas's own is taken out. A 50 high box at
                    // canvas scale 2 should be 100 pixels high; if it covers 120, the text is
                    // enlarged by 1.2. The layout is made without this factor, so animating it
                    // does not need a new one.
                    float drawScale = raw.height > 0 ? sr.height / (raw.height * k) : 1;
                    // Written as a negation so that a value that is not a number is skipped too.
                    if (!(drawScale > 0.01f)) continue;
                    if (std::abs(drawScale - 1) < 0.01f) drawScale = 1;
                    const TextFit& fit = FitOf(*tx, *rt, k);
                    const int a = static_cast<int>(tx->alignment);
                    // The alignment values run through a three by three grid row by row: 5 gives
                    // column 2 and row 1, which is right and middle.
                    const int col3 = a % 3, row3 = a / 3;
                    const float tw = fit.width * drawScale, th = fit.height * drawScale;
                    const float x = col3 == 0 ? d.x : col3 == 1 ? d.x + (d.w - tw) / 2 : d.x + d.w - tw;
                    const float y = row3 == 0 ? d.y : row3 == 1 ? d.y + (d.h - th) / 2 : d.y + d.h - th;
                    // The outline takes the label's final alpha, so both fade together.
                    const Color outline = tx->outlineColor.a > 0.01f
                                              ? Multiply(tx->outlineColor, {tint.r, tint.g, tint.b, col.a})
                                              : Color::Clear();
                    Text(fit.Joined(), Box{x, y, tw, th}, fit.px, tx->bold, col3, drawScale, col, outline);
                }
            }
            // The node's own graphics are already painted, so the mask cuts its children and not
            // itself.
            if (g.GetComponent<Mask>()) {
                tm_js_clip_push(std::floor(d.x), std::floor(d.y), std::ceil(d.w), std::ceil(d.h));
                clipped = true;
            }
        }
        for (auto& ch : g.Children()) DrawUiNode(*ch, alpha, tint);
        // Has to match the push above, once the children are done; otherwise the clip would stay
        // on for the nodes that follow.
        if (clipped) tm_js_clip_pop();
    }

    void DrawImage(const GameObject& g, const Image& im, Box d, Color col, float k) {
        // An image without a sprite is a plain rectangle in its own colour.
        if (im.sprite.Empty()) {
            FillColour(Color::White(), d, col);
            return;
        }
        if (im.type == ImageType::Sliced) {
            DrawSliced(im.sprite.name, d, col, k);
        } else if (im.type == ImageType::Filled) {
            // Filled left to right: the picture is cut, not squeezed.
            const float f = std::clamp(im.fillAmount, 0.0f, 1.0f);
            // Sized for the full box, not the filled part, so a moving bar keeps using one
            // picture. The slicing scale is given just for pictures with a border.
            const Picture* reg =
                Find(im.sprite.name, d.w, d.h, Pictures::Info(im.sprite.name).border ? k : 0);
            if (reg && f > 0) {
                if (reg->border > 0) {
                    // A framed bar stays at least as wide as it is high, so its ends keep their
                    // shape: a 200 x 20 bar at 5 percent is 20 wide, not 10.
                    CopySliced(*reg, Box{d.x, d.y, std::max(d.h, d.w * f), d.h}, col);
                } else {
                    // Source and target are cut by the same fraction: at 0.25, a 200 wide picture
                    // gives its left 50 pixels to a quarter of the box. At least one source pixel
                    // is taken.
                    const Box s{0, 0, std::max(1.0f, std::round(static_cast<float>(reg->w) * f)),
                                static_cast<float>(reg->h)};
                    Copy(*reg, Box{d.x, d.y, d.w * f, d.h}, col, 0, false, &s);
                }
            }
        } else {
            // PictureBox chooses where in the rectangle the picture goes, so the fill and the copy
            // below use its answer and not the full box.
            const Rect fit = im.PictureBox({d.x, d.y, d.w, d.h});
            const Box dd{fit.x, fit.y, fit.width, fit.height};
            const float turn = -g.Rotation();
            if (turn == 0 && FillFlat(im.sprite.name, dd, col)) return;
            if (const Picture* reg = Find(im.sprite.name, dd.w, dd.h)) Copy(*reg, dd, col, turn);
        }
    }
};

// ---------------------------------------------------------------- what the page tells the program
namespace {
// The started backend, for the callbacks below, which the page calls without an object. Null
// before Init and after Shutdown. Not owned.
WebBackend::Impl* gBackend = nullptr;
// Page events wait here because they arrive between turns; PollEvents empties it.
std::vector<AppEvent> gPending;
// Records that some input came. What it was is in Input's own queue.
bool gInput = false;
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void tm_web_pointer(int kind, float x, float y) {
    if (!gBackend) return;
    gInput = true;
    // The page counts y from the top and Input gets it from the bottom, so it is flipped with the
    // current canvas height.
    const Vector2 p{x, static_cast<float>(gBackend->outH) - y};
    if (kind == 0) {
        gBackend->pointerDown = true;
        Input::QueuePointerDown(p);
    } else if (kind == 1) {
        Input::QueuePointerMove(p);
    } else if (gBackend->pointerDown) {
        gBackend->pointerDown = false;
        Input::QueuePointerUp(p);
    }
}
// Keys by the numbers of Platform::Key; down or up.
EMSCRIPTEN_KEEPALIVE void tm_web_key(int key, int down) {
    gInput = true;
    // A negative number stands for backspace in text entry. It acts on the press, and its release
    // is ignored.
    if (key < 0) {
        if (down) Input::QueueTypedBackspace();
        return;
    }
    if (down)
        Input::QueueKeyDown(static_cast<Key>(key));
    else
        Input::QueueKeyUp(static_cast<Key>(key));
}
EMSCRIPTEN_KEEPALIVE void tm_web_typed(const char* utf8) {
    gInput = true;
    Input::QueueTypedText(utf8);
}
// 0 hidden, 1 shown, 2 resized, 3 focus lost, 4 focus back.
EMSCRIPTEN_KEEPALIVE void tm_web_page(int what) {
    switch (what) {
        case 0:
            gPending.push_back(AppEvent::Minimized);
            break;
        case 1:
            gPending.push_back(AppEvent::Restored);
            break;
        case 3:
            gPending.push_back(AppEvent::FocusLost);
            break;
        case 4:
            gPending.push_back(AppEvent::FocusGained);
            break;
        // A resize, and any number not listed, becomes Exposed, on which PollEvents reads the
        // canvas size again.
        default:
            gPending.push_back(AppEvent::Exposed);
            break;
    }
}
// One turn of the loop: 0 again at the next animation frame, 1 resting (the page waits for the
// deadline it was given or for an event), 2 ended.
EMSCRIPTEN_KEEPALIVE int tm_web_turn() {
    PageLoop& loop = Loop();
    if (!loop.app || loop.done) return 2;
    const App::TurnResult r = loop.app->Turn();
    if (r == App::TurnResult::Done) {
        // Marked before End is called, so further turns answer 2 and End does not run twice.
        loop.done = true;
        loop.app->End();
        return 2;
    }
    return r == App::TurnResult::Rest ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void tm_web_flushed(int ticket, const char* error) {
    const std::string why = error ? error : "";
    auto& waiters = FlushWaiters();
    // A ticket without a waiter is normal: the save hook installed by Init flushes without a
    // callback.
    if (auto it = waiters.find(ticket); it != waiters.end()) {
        // Taken out of the map before it is called. The callback may start another flush, which
        // changes the map, and it cannot run twice.
        auto done = std::move(it->second);
        waiters.erase(it);
        if (done) done(why);
    }
}
// A file the player picked (or a test set on the page's file input): its bytes, copied.
EMSCRIPTEN_KEEPALIVE void tm_web_picked_file(const char* bytes, int size) {
    // Built with its length, so zero bytes inside the file survive. A negative size counts as
    // empty.
    std::string copy(bytes, static_cast<std::size_t>(std::max(0, size)));
    // Delivered through the queue, not from within the page's callback. The lambda owns the bytes,
    // as the page's buffer need not outlive this call.
    MainThreadQueue::Post([copy = std::move(copy)] { SaveTransfer::Deliver(copy); });
}
EMSCRIPTEN_KEEPALIVE void tm_web_storage_problem(const char* problem) {
    if (auto& tell = StorageProblemListener()) tell(problem ? problem : "");
}
}

// ---------------------------------------------------------------- the backend
WebBackend::WebBackend() : _impl(std::make_unique<Impl>()) {}
// The hooks installed by Init point into _impl, so they are removed before it is destroyed.
WebBackend::~WebBackend() {
    Shutdown();
}

bool WebBackend::Init(const AppOptions&) {
    Impl& m = *_impl;
    // A second Init changes nothing and reports success, so the hooks are installed once.
    if (m.started) return true;
    m.started = true;
    gBackend = &m;
    // Read before the camera is told, so the first frame is laid out for the real canvas and not
    // the default size.
    tm_js_canvas_size(&m.outW, &m.outH);
    Camera::SetScreenSize(m.outW, m.outH);
    // Lends out a pointer to a member of Impl; Shutdown has to take it back while Impl still
    // exists.
    TextMeasure::Install(&m.measurer);
    Audio::SetBackend(std::make_unique<WebAudio>());
    Application::SetUrlOpener([](const std::string& url) { tm_js_open_url(url.c_str()); });
    Clipboard::Set(std::make_shared<PageClipboard>());
    SaveTransfer::Set(std::make_shared<PageSaveTransfer>());
    // A phone's browser shares through its own sheet; elsewhere the clipboard takes the link.
    Clipboard::SetShareSheet([](const std::string& title, const std::string& text, const std::string& url) {
        return tm_js_share(title.c_str(), text.c_str(), url.c_str()) != 0;
    });
    // A notice posted while the loop rests must bring the next frame.
    MainThreadQueue::SetWakeHook([] { tm_js_wake_at(0); });
    // Every save goes to IndexedDB right after it is written.
    Files::SetWrittenHook([] { Web::FlushSaves(); });
    Log::Info("Page: {0}x{1} pixels, Canvas 2D", m.outW, m.outH);
    return true;
}

void WebBackend::PollEvents(std::vector<AppEvent>& events) {
    Impl& m = *_impl;
    for (AppEvent e : gPending) {
        // The new size is in place before the event is passed on, so whoever handles it already
        // sees the right screen.
        if (e == AppEvent::Exposed) {
            tm_js_canvas_size(&m.outW, &m.outH);
            Camera::SetScreenSize(m.outW, m.outH);
        }
        events.push_back(e);
    }
    gPending.clear();
    // However many presses, moves and keys came since the last poll, they make a single Input
    // event.
    if (gInput) events.push_back(AppEvent::Input);
    gInput = false;
}

void WebBackend::Render(World& world) {
    Impl& m = *_impl;
    int w = 0, h = 0;
    // Checked each frame too, so a canvas that changed without an event is not drawn at the old
    // size.
    tm_js_canvas_size(&w, &h);
    if (w != m.outW || h != m.outH) {
        m.outW = w;
        m.outH = h;
        Camera::SetScreenSize(w, h);
    }
    // A long session sees pictures at many sizes: past a bound start afresh rather than grow.
    if (m.pictureBytes > (96u << 20)) {
        m.ForgetPictures();
        Log::Info("Pictures renewed");
    }
    // The world comes first because it starts the frame and paints the background; the interface
    // is laid over it.
    m.DrawWorld(world);
    m.DrawInterface();
}

bool WebBackend::SaveScreenshot(const std::string& file) {
    Log::Warning("No screenshot from the page: {0}", file);
    return false;
}

double WebBackend::Now() const {
    return tm_js_now();
}

bool WebBackend::WaitForEvent(double seconds) {
    // Sets the page's timer and returns at once, since waiting here would freeze the page. 0.25 is
    // passed on as it is, -3 becomes 0, and an endless wait becomes -1.
    tm_js_wake_at(std::isfinite(seconds) ? std::max(0.0, seconds) : -1.0);
    return false;
}

void WebBackend::Shutdown() {
    // Does nothing before Init or on a second call, so the destructor may follow an explicit
    // Shutdown.
    if (!_impl || !_impl->started) return;
    _impl->started = false;
    // Someone else may have installed a measurer in the meantime; that one is left in place.
    if (&TextMeasure::Current() == &_impl->measurer) TextMeasure::Install(nullptr);
    MainThreadQueue::SetWakeHook(nullptr);
    Files::SetWrittenHook(nullptr);
    Audio::SetBackend(nullptr);
    Application::SetUrlOpener(nullptr);
    Clipboard::Set(nullptr);
    SaveTransfer::Set(nullptr);
    Clipboard::SetShareSheet(nullptr);
    gBackend = nullptr;
}

namespace Web {

void RunInPage(App& app) {
    PageLoop& loop = Loop();
    // Set before Begin, so the App is known to the loop by the time the page can ask for a turn.
    loop.app = &app;
    // Anything but 0 from Begin is a failure. The loop is then marked as done and the page is not
    // told to start it.
    if (const int failed = app.Begin(); failed != 0) {
        Log::Error("The game could not start ({0})", failed);
        loop.done = true;
        return;
    }
    EM_ASM({ Module.tm.startLoop(); });
}

void FlushSaves(std::function<void(const std::string&)> done) {
    static int nextTicket = 1;
    const int ticket = nextTicket++;
    // The waiter is stored before the page is asked, so even an immediate answer finds it. Without
    // a callback the flush still runs and nobody is told.
    if (done) FlushWaiters()[ticket] = std::move(done);
    tm_js_flush_saves(ticket);
}

void SetPageLanguage(const std::string& code) {
    tm_js_page_language(code.c_str());
}

void OnStorageProblem(std::function<void(const std::string&)> tell) {
    // Replaces the previous listener; an empty function turns the notices off.
    StorageProblemListener() = std::move(tell);
}

HttpAnswer HttpExchange(const std::string& method, const std::string& url, const std::string& token,
                        const std::string& body, int) {
    // The whole exchange happens inside this one call, and the program stands still until the page
    // has a result.
    char* raw = tm_js_http(method.c_str(), url.c_str(), token.c_str(), body.c_str());
    // A missing string is turned into the page's own form for no answer, so the parsing below
    // needs no special case.
    const std::string all = raw ? raw : "0\nno answer";
    std::free(raw);
    HttpAnswer a;
    const std::size_t nl = all.find('\n');
    // The first line is the status: "404\nnot here" gives 404 with the body "not here". Without a
    // newline the whole text is read as the status and the rest is empty.
    const int status = std::atoi(all.substr(0, nl).c_str());
    const std::string rest = nl == std::string::npos ? std::string() : all.substr(nl + 1);
    // Status 0 means no server answered, and the rest is the reason. A 404 or 500 does count as
    // answered, so callers must look at the status as well.
    if (status <= 0) {
        a.error = rest;
        return a;
    }
    a.answered = true;
    a.status = status;
    a.body = rest;
    return a;
}

std::string PageOrigin() {
    char* s = tm_js_string(0);
    std::string out = s ? s : "";
    // The string was allocated for this call and is copied above; freeing a null pointer does
    // nothing.
    std::free(s);
    return out;
}

std::vector<std::string> BrowserLanguages() {
    char* s = tm_js_string(1);
    std::string all = s ? s : "";
    std::free(s);
    std::vector<std::string> out;
    std::size_t start = 0;
    // Splits at the newlines: "de\nen" gives "de", then start moves to 3 and the rest, "en", ends
    // the loop. Empty pieces are dropped, so the result may be empty.
    while (start <= all.size()) {
        const std::size_t end = all.find('\n', start);
        const std::string one = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!one.empty()) out.push_back(one);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace Web

}  // namespace Platform
