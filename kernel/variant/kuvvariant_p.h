#pragma once
// The variant's record and the per-type functions that the url, geometry and
// paint units supply for the values they own. The kernel calls them when they
// are linked in and stores those values through the registry otherwise.

#include "kernel/variant/kuvvariant.h"

namespace Zarvik {

// Each construct_ builds its value in the record from copy (default when null),
// in the payload when it fits, else in a new shared holder with the shared
// flag set; clear_ releases it; isnull_ is the type's null test; compare_ is
// equality of two records of the type.
KUV_EXPORT void construct_url(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_url(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_url(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_url(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_rect(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_rect(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_rect(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_rect(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_rectF(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_rectF(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_rectF(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_rectF(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_size(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_size(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_size(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_size(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_sizeF(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_sizeF(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_sizeF(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_sizeF(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_line(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_line(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_line(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_line(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_lineF(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_lineF(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_lineF(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_lineF(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_point(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_point(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_point(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_point(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_pointF(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_pointF(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_pointF(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_pointF(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_font(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_font(CkuvVariant::Private *d);
KUV_EXPORT bool compare_font(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_brush(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_brush(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_brush(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_brush(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_rgba(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_rgba(CkuvVariant::Private *d);
KUV_EXPORT bool compare_rgba(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_image(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_image(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_image(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_image(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_polygon(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_polygon(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_polygon(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_polygon(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_region(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_region(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_region(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_region(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_sizepolicy(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_sizepolicy(CkuvVariant::Private *d);
KUV_EXPORT bool compare_sizepolicy(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_pen(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_pen(CkuvVariant::Private *d);
KUV_EXPORT bool isnull_pen(const CkuvVariant::Private *d);
KUV_EXPORT bool compare_pen(const CkuvVariant::Private *a, const CkuvVariant::Private *b);
KUV_EXPORT void construct_palette(CkuvVariant::Private *d, const void *copy);
KUV_EXPORT void clear_palette(CkuvVariant::Private *d);
KUV_EXPORT bool compare_palette(const CkuvVariant::Private *a, const CkuvVariant::Private *b);

// Where the system's linker binds no weak reference to another library
// (Windows DLLs), the library that serves unit `id` (the window library's
// palette and icon) hands its functions over as it loads.
KUV_EXPORT void kuvVariantProvideUnit(int id, CkuvVariant::f_construct construct, CkuvVariant::f_clear clear,
                                      CkuvVariant::f_null isNull, CkuvVariant::f_compare compare);

} // namespace Zarvik
