// Size and position. Geometry is worked out at once whenever it changes, for the
// object and everything inside it, so coordinates are always current.
#include "lv_internal.h"
#include "style_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// How a coordinate on one axis follows the base: start, middle, end, before
// the start (outside) or after the end (outside).
enum AxisPlace : uint8_t { start, mid, end, before, after };

struct AlignPlace {
    AxisPlace x;
    AxisPlace y;
};

// Indexed by lv_align_t.
constexpr AlignPlace align_places[] = {
    {start, start},  // DEFAULT
    {start, start},  // TOP_LEFT
    {mid, start},    // TOP_MID
    {end, start},    // TOP_RIGHT
    {start, end},    // BOTTOM_LEFT
    {mid, end},      // BOTTOM_MID
    {end, end},      // BOTTOM_RIGHT
    {start, mid},    // LEFT_MID
    {end, mid},      // RIGHT_MID
    {mid, mid},      // CENTER
    {start, before}, // OUT_TOP_LEFT
    {mid, before},   // OUT_TOP_MID
    {end, before},   // OUT_TOP_RIGHT
    {start, after},  // OUT_BOTTOM_LEFT
    {mid, after},    // OUT_BOTTOM_MID
    {end, after},    // OUT_BOTTOM_RIGHT
    {before, start}, // OUT_LEFT_TOP
    {before, mid},   // OUT_LEFT_MID
    {before, end},   // OUT_LEFT_BOTTOM
    {after, start},  // OUT_RIGHT_TOP
    {after, mid},    // OUT_RIGHT_MID
    {after, end},    // OUT_RIGHT_BOTTOM
};

// Examples: mid with base 100 and size 30 gives 50 - 15 = 35; end gives 70; before gives -30,
// placing the object just left of or above the base; after gives 100. Each value is halved
// separately, so base 101 and size 31 also give 35.
lv_coord_t axis_offset(AxisPlace place, lv_coord_t base_size, lv_coord_t size)
{
    switch (place) {
    case mid:
        return base_size / 2 - size / 2;
    case end:
        return base_size - size;
    case before:
        return -size;
    case after:
        return base_size;
    default:
        return 0;
    }
}

AlignPlace align_place(lv_align_t align)
{
    // Align values past the table fall back to the DEFAULT entry, which is top-left.
    return align < sizeof(align_places) / sizeof(align_places[0]) ? align_places[align]
                                                                  : align_places[0];
}

// Padding plus border width is the distance on one side from the outer edge to the content.
lv_coord_t border_and_pad(const lv_obj_t *obj, uint8_t pad_prop)
{
    return style_get_num(obj, LV_PART_MAIN, pad_prop) +
           style_get_num(obj, LV_PART_MAIN, PROP_BORDER_WIDTH);
}

lv_coord_t parent_content_size(const lv_obj_t *obj, bool horizontal)
{
    // An object without a parent has percentages resolved against 0.
    if (obj->parent == nullptr)
        return 0;
    lv_area_t content;
    obj_content_area(obj->parent, &content);
    return horizontal ? lv_area_get_width(&content) : lv_area_get_height(&content);
}

// Extent of the children along one axis, for LV_SIZE_CONTENT objects.
lv_coord_t children_extent(const lv_obj_t *obj, bool horizontal)
{
    lv_coord_t extent = 0;
    for (const lv_obj_t *child : obj->children) {
        lv_coord_t size =
            horizontal ? lv_area_get_width(&child->coords) : lv_area_get_height(&child->coords);
        AlignPlace place = align_place(child->align);
        // For a child placed from the start, its offset adds to the extent; a centred or
        // end-placed child only needs its size. For example, a child at x = 10 and 50 wide gives
        // 60, and a centred child 50 wide gives 50.
        bool from_start = (horizontal ? place.x : place.y) == start;
        lv_coord_t ofs = horizontal ? child->x : child->y;
        extent = std::max(extent, from_start ? ofs + size : size);
    }
    return extent;
}

lv_coord_t resolve_size(const lv_obj_t *obj, lv_coord_t spec, bool horizontal)
{
    if (spec == LV_SIZE_CONTENT) {
        lv_point_t self;
        // When self_size is missing or returns false, the children are measured; both axes are
        // worked out although only one is used.
        if (obj->class_p->self_size == nullptr || !obj->class_p->self_size(obj, &self)) {
            self.x = children_extent(obj, true);
            self.y = children_extent(obj, false);
        }
        lv_coord_t inner = horizontal ? self.x : self.y;
        lv_coord_t pads =
            horizontal ? border_and_pad(obj, PROP_PAD_LEFT) + border_and_pad(obj, PROP_PAD_RIGHT)
                       : border_and_pad(obj, PROP_PAD_TOP) + border_and_pad(obj, PROP_PAD_BOTTOM);
        // For example, a label whose text is 40 wide, with pad 5 and border 2 on each side, gives
        // 40 + 7 + 7 = 54.
        return inner + pads;
    }
    if (LV_COORD_IS_PCT(spec))
        return parent_content_size(obj, horizontal) * LV_COORD_GET_PCT(spec) / 100;
    return spec;
}

bool obj_sized_by_children(const lv_obj_t *obj)
{
    // Objects fixed on both axes never follow their children.
    if (obj->w != LV_SIZE_CONTENT && obj->h != LV_SIZE_CONTENT)
        return false;
    lv_point_t self;
    // self_size is called only to learn whether it reports a size; the size itself is discarded.
    return obj->class_p->self_size == nullptr || !obj->class_p->self_size(obj, &self);
}

void obj_place(lv_obj_t *obj)
{
    lv_coord_t w = resolve_size(obj, obj->w, true);
    lv_coord_t h = resolve_size(obj, obj->h, false);
    lv_coord_t x = 0;
    lv_coord_t y = 0;
    if (obj->parent) {
        lv_area_t content;
        obj_content_area(obj->parent, &content);
        AlignPlace place = align_place(obj->align);
        x = content.x1 + axis_offset(place.x, lv_area_get_width(&content), w) + obj->x;
        y = content.y1 + axis_offset(place.y, lv_area_get_height(&content), h) + obj->y;
    }
    // Coordinates are inclusive, so width w gives x2 = x + w - 1; a width of 0 gives an empty area
    // with x2 < x1.
    obj->coords = {x, y, x + w - 1, y + h - 1};
}

void obj_place_tree(lv_obj_t *obj)
{
    // The object is placed first, so its children can be placed against its content area.
    obj_place(obj);
    for (lv_obj_t *child : obj->children)
        obj_place_tree(child);
    // Content-sized objects follow their children, whose sizes are now known.
    if (obj->w == LV_SIZE_CONTENT || obj->h == LV_SIZE_CONTENT) {
        obj_place(obj);
        for (lv_obj_t *child : obj->children)
            obj_place_tree(child);
    }
}

} // namespace

void obj_refresh_geometry(lv_obj_t *obj)
{
    // before holds the old coords of the object last placed, for comparison.
    lv_area_t before = obj->coords;
    obj_place_tree(obj);
    // A parent sized by its children follows a child that moved or resized,
    // and so on up while something changes.
    lv_obj_t *changed = obj;
    for (lv_obj_t *p = obj->parent; p && obj_sized_by_children(p); changed = p, p = p->parent) {
        // When the object last placed kept its coords, the parents above cannot change, so the
        // walk stops. It also stops at the first parent that is not sized by its children.
        if (std::memcmp(&before, &changed->coords, sizeof(before)) == 0)
            break;
        before = p->coords;
        // Each parent is redrawn at its old and its new area, as obj_change does for the object
        // itself.
        lv_obj_invalidate(p);
        obj_place_tree(p);
        lv_obj_invalidate(p);
    }
}

void obj_content_area(const lv_obj_t *obj, lv_area_t *area)
{
    // The content area is inset by padding plus border on each side. For example, coords 0..99
    // with pad 10 and border 2 give 12..87.
    area->x1 = obj->coords.x1 + border_and_pad(obj, PROP_PAD_LEFT);
    area->y1 = obj->coords.y1 + border_and_pad(obj, PROP_PAD_TOP);
    area->x2 = obj->coords.x2 - border_and_pad(obj, PROP_PAD_RIGHT);
    area->y2 = obj->coords.y2 - border_and_pad(obj, PROP_PAD_BOTTOM);
}

bool obj_hit_test(const lv_obj_t *obj, const lv_point_t *point)
{
    const lv_area_t &a = obj->coords;
    // Edges are inclusive, so a point on x2 or y2 hits.
    return point->x >= a.x1 && point->x <= a.x2 && point->y >= a.y1 && point->y <= a.y2;
}

void lv_obj_set_pos(lv_obj_t *obj, lv_coord_t x, lv_coord_t y)
{
    obj_change(obj, [&] {
        obj->x = x;
        obj->y = y;
    });
}

void lv_obj_set_x(lv_obj_t *obj, lv_coord_t x)
{
    // The other axis keeps its requested value.
    lv_obj_set_pos(obj, x, obj->y);
}

void lv_obj_set_y(lv_obj_t *obj, lv_coord_t y)
{
    lv_obj_set_pos(obj, obj->x, y);
}

void lv_obj_set_size(lv_obj_t *obj, lv_coord_t w, lv_coord_t h)
{
    obj_change(obj, [&] {
        obj->w = w;
        obj->h = h;
    });
}

void lv_obj_set_width(lv_obj_t *obj, lv_coord_t w)
{
    lv_obj_set_size(obj, w, obj->h);
}

void lv_obj_set_height(lv_obj_t *obj, lv_coord_t h)
{
    lv_obj_set_size(obj, obj->w, h);
}

void lv_obj_set_align(lv_obj_t *obj, lv_align_t align)
{
    obj_change(obj, [&] { obj->align = align; });
}

void lv_obj_align(lv_obj_t *obj, lv_align_t align, lv_coord_t x_ofs, lv_coord_t y_ofs)
{
    obj_change(obj, [&] {
        obj->align = align;
        obj->x = x_ofs;
        obj->y = y_ofs;
    });
}

void lv_obj_align_to(lv_obj_t *obj, const lv_obj_t *base, lv_align_t align, lv_coord_t x_ofs,
                     lv_coord_t y_ofs)
{
    // A null base means aligning to the parent.
    if (base == nullptr)
        base = obj->parent;
    if (base == nullptr || obj->parent == nullptr)
        return;
    // The place is worked out once from the current absolute coords and stored as a top-left
    // offset, so the object does not follow base when base moves later.
    AlignPlace place = align_place(align);
    lv_coord_t w = lv_area_get_width(&obj->coords);
    lv_coord_t h = lv_area_get_height(&obj->coords);
    lv_coord_t abs_x =
        base->coords.x1 + axis_offset(place.x, lv_area_get_width(&base->coords), w) + x_ofs;
    lv_coord_t abs_y =
        base->coords.y1 + axis_offset(place.y, lv_area_get_height(&base->coords), h) + y_ofs;
    lv_area_t content;
    obj_content_area(obj->parent, &content);
    obj_change(obj, [&] {
        obj->align = LV_ALIGN_TOP_LEFT;
        // The position becomes an offset from the parent's content corner, because obj_place adds
        // content.x1 and content.y1 back for TOP_LEFT.
        obj->x = abs_x - content.x1;
        obj->y = abs_y - content.y1;
    });
}

void lv_obj_update_layout(const lv_obj_t *obj)
{
    (void)obj; // geometry is always current
}

void lv_obj_get_coords(const lv_obj_t *obj, lv_area_t *coords)
{
    *coords = obj->coords;
}

lv_coord_t lv_obj_get_x(const lv_obj_t *obj)
{
    // A screen has no parent, so its absolute coordinate is returned.
    if (obj->parent == nullptr)
        return obj->coords.x1;
    lv_area_t content;
    obj_content_area(obj->parent, &content);
    // The result is relative to the parent's content corner. For a top-left-aligned object it
    // equals the x that was set; for other aligns it includes the align offset.
    return obj->coords.x1 - content.x1;
}

lv_coord_t lv_obj_get_y(const lv_obj_t *obj)
{
    if (obj->parent == nullptr)
        return obj->coords.y1;
    lv_area_t content;
    obj_content_area(obj->parent, &content);
    return obj->coords.y1 - content.y1;
}

lv_coord_t lv_obj_get_width(const lv_obj_t *obj)
{
    return lv_area_get_width(&obj->coords);
}

lv_coord_t lv_obj_get_height(const lv_obj_t *obj)
{
    return lv_area_get_height(&obj->coords);
}

lv_coord_t lv_obj_get_content_width(const lv_obj_t *obj)
{
    lv_area_t content;
    obj_content_area(obj, &content);
    return lv_area_get_width(&content);
}

lv_coord_t lv_obj_get_content_height(const lv_obj_t *obj)
{
    lv_area_t content;
    obj_content_area(obj, &content);
    return lv_area_get_height(&content);
}
