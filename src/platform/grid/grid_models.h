#pragma once
// The grid's model chain: source -> table::ColumnModel -> SortFilterModel -> GroupModel -> view.
#include "platform/grid/group_model.h"
#include "platform/grid/sort_filter_model.h"
#include "platform/table/column_model.h"
#include "platform/table/grid_values.h"
