#pragma once
// Steps a user takes in the series manager, shared by the window tests that open it.

#include "series/ui/BatchWizard.h"
#include "series/ui/Series_List_Model.h"

#include <QItemSelectionModel>
#include <QString>
#include <QTableView>

#include <gtest/gtest.h>

// Clicks the series `name` in the manager's list of series.
inline void Select_Series_In_Manager(BatchWizard& manager, const QString& name) {
  const int row = int(manager.ListData->values().indexOf(name));
  ASSERT_GE(row, 0) << name.toStdString();
  manager.List->selectionModel()->setCurrentIndex(
      manager.ListData->index(row, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
