// fuzz_metafile: the input is a Windows metafile, played by the renderer's
// metafile player into an image of 192 x 144 pixels (the size of a small
// picture on a page), with the player's own budgets. Sanitizers and
// libFuzzer's limits catch faults, leaks, time and memory out of bounds.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "metafile_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    ppt7::render::PlayedMetafile played = ppt7::render::PlayMetafile(data, size, 192, 144, &why);
    if (played.surface != nullptr) {
        // Every pixel of the image is read, so that one left unwritten would show.
        cairo_surface_flush(played.surface);
        const unsigned char* pixels = cairo_image_surface_get_data(played.surface);
        int stride = cairo_image_surface_get_stride(played.surface), height = cairo_image_surface_get_height(played.surface);
        unsigned sum = 0;
        for (int i = 0; pixels != nullptr && i < stride * height; ++i) sum += pixels[i];
        if (sum == 1u) why.clear();
        cairo_surface_destroy(played.surface);
    }
    return 0;
}
