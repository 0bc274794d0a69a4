/*
 * Finds a view's place in the row by counting smaller enum values.
 */
#include "TabOrder.h"

namespace TabOrder {

int InsertIndex(const QVector<Tab> &row, Tab tab)
{
    int index = 0;
    for (const Tab present : row) {
        if (present < tab)
            ++index;
    }
    return index;
}

} // namespace TabOrder
