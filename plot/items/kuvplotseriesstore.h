/*
 * Holds the one series pointer behind a series item and answers size, bounds and sample queries
 * from it, with empty results while no series is set. setData takes ownership, and replacing the
 * series deletes the old one before dataChanged announces the new.
 */
#pragma once
#include "plot/items/kuvplotseriesdata.h"
#include "plot/items/kuvplotseriesitem.h"

namespace Zarvik {

// Joins a series of samples of type T to a series item; owns the series.
template <typename T>
class CkuvPlotSeriesStore : public virtual CkuvPlotAbstractSeriesStore {
public:
    CkuvPlotSeriesStore() : m_series(nullptr) {}
    ~CkuvPlotSeriesStore() override { delete m_series; }

    void setData(CkuvPlotSeriesData<T> *series)
    {
        // Without this check, setting the current series again would delete it and keep a dangling
        // pointer.
        if (series == m_series)
            return;
        delete m_series;
        m_series = series;
        dataChanged();
    }
    CkuvPlotSeriesData<T> *data() { return m_series; }
    const CkuvPlotSeriesData<T> *data() const { return m_series; }
    T sample(int index) const { return m_series ? m_series->sample(unsigned(index)) : T(); }
    unsigned int dataSize() const override { return m_series ? m_series->size() : 0; }
    // Without a series the rectangle has negative width and height, so it covers no area.
    CkuvRectF dataRect() const override { return m_series ? m_series->boundingRect() : CkuvRectF(1.0, 1.0, -2.0, -2.0); }
    void setRectOfInterest(const CkuvRectF &rect) override
    {
        if (m_series)
            m_series->setRectOfInterest(rect);
    }

private:
    CkuvPlotSeriesStore(const CkuvPlotSeriesStore &) = delete;
    CkuvPlotSeriesStore &operator=(const CkuvPlotSeriesStore &) = delete;

    CkuvPlotSeriesData<T> *m_series;
};

} // namespace Zarvik
