/*
 * Gives one button its own proxy style that caps the gap between box and caption at two pixels.
 * The style is parented to the button, so it is deleted with it.
 */
#include "widgets/FitCaption.h"

#include <QAbstractButton>
#include <QProxyStyle>

namespace quenlark {

namespace {

class NarrowLabelSpacing : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int normal = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing)
            return qMin(normal, 2);
        return normal;
    }
};

} // namespace

void fitCaption(QAbstractButton* button)
{
    auto* style = new NarrowLabelSpacing;
    style->setParent(button);
    button->setStyle(style);
}

} // namespace quenlark
