// Frames per second of a graphics session's update on a 1920 x 1080 screen with ten moving
// 256 x 256 cards over a background, in each output mode, against the same pixels composed with
// pixman and uploaded to an SDL texture (full frames, and only the cards' old and new areas).
//   bin/KvScreenBench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <pixman.h>

#include <algorithm>
#include <vector>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxScreen/KvGfxScreenLibrary.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvLib2/KvGfxLib2/tests/KvGfxFillTestApp.h"
#include "platform/ddraw/KvDDraw.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"
#include "tools/screendemo/KvScreenDemoScene.h"

namespace {

// Two benchmarks time the same kind of moving-card scene by different paths. One opens a graphics
// session on a headless display, hangs a demo scene on the session's offscreen group and times
// moving the scene plus the session's update. The other takes the background and cards from the
// same scene class, composes them with pixman into a plain memory frame and pushes that through an
// SDL streaming texture. Both need the class registry before they make objects or surfaces, both
// count frames from 1, and both keep their setup outside the timed loop.
constexpr int kWidth = 1920, kHeight = 1080, kCards = 10, kCard = 256;

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // Nonzero tells the window system that the background is already erased, so no default erase
    // runs.
    if (m == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(w, m, wp, lp);
}

KvGfxFillTestApp& Registry()
{
    // Function-local statics are built once, in this order, however often a benchmark calls in.
    // The second initialiser uses the first, and its comma expression turns the registration call
    // into a value to store.
    static KvGfxFillTestApp registry;
    // The session and its screen classes come from the screen library, registered beside.
    static const bool screen = (KvAddTestLibrary(registry.app, GetGfxScreenLibraryEntryPoint), true);
    (void)screen;
    return registry;
}

void BM_SessionUpdate(benchmark::State& state)
{
    Registry();
    const LONG mode = (LONG)state.range(0);
    KvUiOpenHeadless(kWidth, kHeight);
    KvDDrawReset();
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "KvScreenBench";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "KvScreenBench", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, nullptr, nullptr);
    KvUiPump();
    KvInterfacePtr<IKvGfxSession> session;
    // The tests short-circuit: Init is reached only with a session that was created and is not
    // null.
    if (!KvGetApp()->CreateInstance(CLSID_KvGfxSession, IID_IKvGfxSession, &session, 0) || !session ||
        !session->Init(window, mode, -1)) {
        state.SkipWithError("the session does not open this mode");
        return;
    }
    session->WindowMoved();
    KvInterfacePtr<IKvOffscreen> offscreen;
    session->GetOffscreen(offscreen);
    if (!offscreen) {
        state.SkipWithError("no offscreen group");
        session->Close();
        return;
    }
    KvScreenDemoScene scene(static_cast<IKvGfxDrawContextParent*>(offscreen.Get()), session.Get(),
                            KvRect(0, 0, kWidth, kHeight), kCards, kCard);
    // The first picture is drawn before timing starts, so its cost stays out of the frame rate.
    session->Update(0);
    int frame = 0;
    for (auto _ : state) {
        scene.SetFrame(++frame);
        session->Update(0);
    }
    // A rate counter divides by elapsed time, wall time here because of UseRealTime: 120
    // iterations in 2 seconds report 60.
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    scene.Close();
    session->Close();
    DestroyWindow(window);
}
BENCHMARK(BM_SessionUpdate)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scene with pixman: the background and the cards composed into a frame, which is
// uploaded to a streaming texture of SDL's software renderer. dirty: only the cards' old and
// new places are composed and uploaded.
void BM_PixmanSdl(benchmark::State& state)
{
    Registry();
    const bool dirtyOnly = state.range(0) != 0;
    KvUiOpenHeadless(64, 64);
    KvInterfacePtr<IKvGfxSurface> background = KvScreenDemoScene::MakeBackground(KvRect(0, 0, kWidth, kHeight));
    std::vector<KvInterfacePtr<IKvGfxSurface>> cards;
    for (int i = 0; i < kCards; ++i)
        cards.push_back(KvScreenDemoScene::MakeCard(i, kCard));
    // Copies a surface row by row into packed 32-bit pixels and wraps them in a pixman image. The
    // image only points at the store, so the store must outlive it and must not be resized.
    auto image = [](IKvGfxSurface* s, std::vector<uint32_t>& store) {
        const KvRect r = *s->GetRect();
        store.assign((size_t)r.Width() * r.Height(), 0);
        KvGfxSurfaceDibLock lock(static_cast<IKvGfxSurfaceDibOwner*>(s), r, KvGfxAccess::ReadOnly);
        for (LONG y = 0; y < r.Height(); ++y)
            std::memcpy(&store[(size_t)y * r.Width()], lock.Get()->GetPixelAddress(0, y), (size_t)r.Width() * 4);
        return pixman_image_create_bits(PIXMAN_x8r8g8b8, r.Width(), r.Height(), store.data(), r.Width() * 4);
    };
    std::vector<uint32_t> bgStore;
    std::vector<std::vector<uint32_t>> cardStore(kCards);
    pixman_image_t* bg = image(background.Get(), bgStore);
    std::vector<pixman_image_t*> cardImages;
    for (int i = 0; i < kCards; ++i)
        cardImages.push_back(image(cards[i].Get(), cardStore[i]));
    std::vector<uint32_t> frameStore((size_t)kWidth * kHeight, 0);
    pixman_image_t* frameImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, frameStore.data(), kWidth * 4);

    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    // Each step runs only if the one before succeeded, so the single test of the texture covers
    // all three.
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                 : nullptr;
    if (!texture) {
        state.SkipWithError("SDL's software renderer is not available");
        return;
    }
    int frame = 0;
    std::vector<KvRect> previous;
    for (auto _ : state) {
        ++frame;
        std::vector<KvRect> now;
        for (int i = 0; i < kCards; ++i) {
            KvPoint p = KvScreenDemoScene::Position(KvRect(0, 0, kWidth, kHeight), kCard, i, frame);
            now.push_back(KvRect(p.x, p.y, p.x + kCard, p.y + kCard));
        }
        std::vector<KvRect> areas;
        // The first frame has no old places and goes out whole, which fills the texture. Later
        // dirty frames have 20 areas, 10 old and 10 new, at most 1,310,720 pixels against
        // 2,073,600 for a full frame. Overlapping areas are not merged, so shared pixels are done
        // again.
        if (dirtyOnly && !previous.empty()) {
            areas = previous;
            areas.insert(areas.end(), now.begin(), now.end());
        } else {
            areas.push_back(KvRect(0, 0, kWidth, kHeight));
        }
        for (const KvRect& a : areas) {
            pixman_image_composite32(PIXMAN_OP_SRC, bg, nullptr, frameImage, a.left, a.top, 0, 0, a.left, a.top,
                                     a.Width(), a.Height());
            // Runs from the last card down, so card 0 ends on top. Old areas are also tested
            // against the cards' new places, which redraws a card that now covers part of one.
            for (int i = kCards - 1; i >= 0; --i) {
                KvRect c = now[i];
                if (!c.Intersect(a))
                    continue;
                // Intersect has cut c to the shared part, so the source offset is the amount cut
                // off: a card at left 100 in an area starting at 150 is read from its column 50.
                pixman_image_composite32(PIXMAN_OP_SRC, cardImages[i], nullptr, frameImage, c.left - now[i].left,
                                         c.top - now[i].top, 0, 0, c.left, c.top, c.Width(), c.Height());
            }
            SDL_Rect r{a.left, a.top, a.Width(), a.Height()};
            // The pitch is that of the whole frame, as the area's rows lie inside it: top 2, left
            // 10 starts at pixel 3850.
            SDL_UpdateTexture(texture, &r, &frameStore[(size_t)a.top * kWidth + a.left], kWidth * 4);
        }
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        previous = now;
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    // The texture belongs to the renderer and the renderer draws into the surface, so they go in
    // that order.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    pixman_image_unref(frameImage);
    for (pixman_image_t* i : cardImages)
        pixman_image_unref(i);
    pixman_image_unref(bg);
}
BENCHMARK(BM_PixmanSdl)->ArgName("dirty")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
