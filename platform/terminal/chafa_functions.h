// SPDX-License-Identifier: MIT
#pragma once
// The functions of libchafa that the fitted picture calls: one table,
// X(result, name, parameters, arguments), for the build that opens the library only when
// that picture is first drawn (platform/kit/late_library.h). A new call is a new row here.

#include <chafa.h>

#define KALVORINTH_CHAFA_FUNCTIONS(X)                                                                     \
  X(void, chafa_set_n_threads, (gint n), (n))                                                              \
  X(ChafaSymbolMap*, chafa_symbol_map_new, (void), ())                                                     \
  X(void, chafa_symbol_map_add_by_tags, (ChafaSymbolMap * symbol_map, ChafaSymbolTags tags), (symbol_map, tags)) \
  X(void, chafa_symbol_map_unref, (ChafaSymbolMap * symbol_map), (symbol_map))                             \
  X(ChafaCanvasConfig*, chafa_canvas_config_new, (void), ())                                               \
  X(void, chafa_canvas_config_set_geometry, (ChafaCanvasConfig * config, gint width, gint height),         \
    (config, width, height))                                                                               \
  X(void, chafa_canvas_config_set_symbol_map, (ChafaCanvasConfig * config, const ChafaSymbolMap* symbol_map), \
    (config, symbol_map))                                                                                  \
  X(void, chafa_canvas_config_set_canvas_mode, (ChafaCanvasConfig * config, ChafaCanvasMode mode), (config, mode)) \
  X(void, chafa_canvas_config_set_dither_mode, (ChafaCanvasConfig * config, ChafaDitherMode dither_mode),  \
    (config, dither_mode))                                                                                 \
  X(void, chafa_canvas_config_set_preprocessing_enabled, (ChafaCanvasConfig * config, gboolean enabled),   \
    (config, enabled))                                                                                     \
  X(void, chafa_canvas_config_set_work_factor, (ChafaCanvasConfig * config, gfloat work_factor),           \
    (config, work_factor))                                                                                 \
  X(void, chafa_canvas_config_unref, (ChafaCanvasConfig * config), (config))                               \
  X(ChafaCanvas*, chafa_canvas_new, (const ChafaCanvasConfig* config), (config))                           \
  X(void, chafa_canvas_unref, (ChafaCanvas * canvas), (canvas))                                            \
  X(void, chafa_canvas_draw_all_pixels,                                                                    \
    (ChafaCanvas * canvas, ChafaPixelType src_pixel_type, const guint8* src_pixels, gint src_width,        \
     gint src_height, gint src_rowstride),                                                                 \
    (canvas, src_pixel_type, src_pixels, src_width, src_height, src_rowstride))                            \
  X(gunichar, chafa_canvas_get_char_at, (ChafaCanvas * canvas, gint x, gint y), (canvas, x, y))            \
  X(void, chafa_canvas_get_colors_at, (ChafaCanvas * canvas, gint x, gint y, gint* fg_out, gint* bg_out),  \
    (canvas, x, y, fg_out, bg_out))
