// A splitter whose handles are painted flat in the theme, highlighted while
// the pointer is over them.
#pragma once

#include <QSplitter>

class TTavikSplitter : public QSplitter {
public:
  explicit TTavikSplitter(Qt::Orientation Orientation, QWidget* Parent = nullptr);

protected:
  QSplitterHandle* createHandle() override;
};
