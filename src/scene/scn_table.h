// scn_table: the look-up of a row in one of the scene library's constant tables (chunk
// handlers, track kinds, node tags, record kinds) by one of its fields. Needs nothing.
#pragma once

#include <cstddef>

// Functions

// The first of the `count` rows of `table` whose `field` equals `key`, or none.
template <typename Row, typename Field, typename Key>
const Row* find_row(const Row* table, size_t count, Field Row::*field, const Key& key) {
    for (size_t i = 0; i < count; i++) {
        if (table[i].*field == key) return &table[i];
    }
    return nullptr;
}

// As above for a whole table array.
template <typename Row, size_t N, typename Field, typename Key>
const Row* find_row(const Row (&table)[N], Field Row::*field, const Key& key) {
    return find_row(table, N, field, key);
}
