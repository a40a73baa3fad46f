#pragma once
// The grid's model chain: source -> ColumnModel -> SortFilterModel -> GroupModel -> view.
#include "platform/grid/column_model.h"
#include "platform/grid/grid_values.h"
#include "platform/grid/group_model.h"
#include "platform/grid/sort_filter_model.h"
