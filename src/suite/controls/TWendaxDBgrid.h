#pragma once
// Suite components: TWendaxDBgrid.

#include "platform/controls/DBGrid.h"
#include "platform/runtime/Export.h"

/// The suite's data grid: the platform grid with the suite's alternate row colours and the colour of
/// the focused cell under the names the forms give them.
class WX_EXPORT TWendaxDBgrid : public platform::DBGrid {
    Q_OBJECT
    Q_PROPERTY(QColor ColorFilaA READ colorFilaA WRITE setColorFilaA)
    Q_PROPERTY(QColor ColorFilaB READ colorFilaB WRITE setColorFilaB)
    Q_PROPERTY(QColor ColorFoco READ colorFoco WRITE setColorFoco)
public:
    explicit TWendaxDBgrid(QWidget* parent = nullptr);
    ~TWendaxDBgrid() override;
};
