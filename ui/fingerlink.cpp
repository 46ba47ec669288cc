// LVGL input port.

#include "fingerlink.h"

#include "tp.h"

#include <cstdlib>

lv_indev_t *indev_touchpad;
lv_indev_t *indev_key;
indev_group_node *group_list;

namespace {

// Makes `group` (null for none) the one new objects join and keys go to.
void group_activate(lv_group_t *group)
{
    if (indev_key != nullptr)
        lv_indev_set_group(indev_key, group);
    lv_group_set_default(group);
}

// Unlinks and frees the node below the top that holds `group`, if any.
void group_unlink_lower(lv_group_t *group)
{
    for (indev_group_node *prev = group_list; prev->next != nullptr; prev = prev->next) {
        indev_group_node *node = prev->next;
        if (node->group == group) {
            prev->next = node->next;
            free(node);
            return;
        }
    }
}

} // namespace

void fingerlink_init(int rotation)
{
    // LVGL keeps a pointer to the driver after registration.
    static lv_indev_drv_t tp_drv;

    tp_init(rotation);
    lv_indev_drv_init(&tp_drv);
    tp_drv.type = LV_INDEV_TYPE_POINTER;
    tp_drv.read_cb = tp_read;
    indev_touchpad = lv_indev_drv_register(&tp_drv);
}

lv_group_t *fingerlink_group_create(void)
{
    // The node comes first, so that running out of memory leaves everything as it was.
    auto *node = static_cast<indev_group_node *>(malloc(sizeof(indev_group_node)));
    if (node == nullptr)
        return nullptr;
    lv_group_t *group = lv_group_create();
    if (group == nullptr) {
        free(node);
        return nullptr;
    }
    group_activate(group);
    node->next = group_list;
    node->group = group;
    group_list = node;
    return group;
}

void fingerlink_group_destroy(lv_group_t *group)
{
    if (group == nullptr)
        return;
    if (group_list != nullptr && group_list->group == group) {
        indev_group_node *top = group_list;
        group_list = top->next;
        free(top);
        group_activate(group_list != nullptr ? group_list->group : nullptr);
    } else if (group_list != nullptr) {
        group_unlink_lower(group);
    }
    // Also a group that was never on the stack: the caller asked for it to go.
    lv_group_del(group);
}
