#pragma once
#include "foundation/settings/SettingGroups.h"

#include <variant>
#include <vector>

// How a key is written to and read from a settings file.
enum class SettingForm {
    Bool,       // "true" / "false"
    Int,        // decimal
    HexInt,     // decimal written, "0x" or "x" read as base 16
    Zoom,       // "%.6lg" written, a decimal floating-point number read
    Quoted,     // between double quotes
    Plain,      // unchanged
    List,       // names each followed by ','
    IntBool,    // written 1 or 0, read as true when not 0
};

using SettingFieldPtr = std::variant<bool*, int*, float*, QString*, QStringList*>;

// One stored setting: its key under its group's section, the setting id that
// reaches it (0 for none) and its file form.
struct SettingField {
    const char* key;
    SettingGroup group;
    int id;
    SettingForm form;
    SettingFieldPtr (*field)(SettingValues&);
};

// Every stored setting, groups in file order, keys in table order.
const std::vector<SettingField>& settingFields();
// The field reached by a setting id, or null.
const SettingField* settingFieldForId(int id);
// The section name of a group; empty for the group without settings.
const char* sectionName(SettingGroup group);
