#pragma once
// TableViewController: a controller whose view is a list of rows in
// sections. A subclass says how many sections and rows there are, makes
// each row's cell and is told when the player selects a row. The host
// draws no list: the cells are made when asked for (CellForRow) and a
// selection comes from the program or a test (SelectRow).
//
// Main thread only.

#include <memory>
#include <string>

#include "Platform/Host/ViewController.h"

namespace host
{

struct IndexPath
{
    int section = 0;
    int row = 0;
};

class TableViewCell final : public View
{
public:
    enum class Style
    {
        Default = 0,
        Value1 = 1,
        Value2 = 2,
        Subtitle = 3,
    };
    TableViewCell(Style style, std::string reuseIdentifier)
        : m_Style(style), m_ReuseIdentifier(std::move(reuseIdentifier))
    {
    }
    Style GetStyle() const { return m_Style; }
    const std::string& GetReuseIdentifier() const { return m_ReuseIdentifier; }
    std::string text;
    std::string detailText;

private:
    Style m_Style;
    std::string m_ReuseIdentifier;
};

class TableViewController : public ViewController
{
public:
    virtual int NumberOfSections() { return 1; }
    virtual int NumberOfRowsInSection(int section) { return 0; }
    virtual std::shared_ptr<TableViewCell> CellForRow(IndexPath indexPath) = 0;
    virtual void DidSelectRow(IndexPath indexPath) {}
    virtual void ViewDidLoad() {}
    virtual void DidReceiveMemoryWarning() {}

    // The list's view (the controller's view).
    View* GetTableView() { return GetView(); }
    // The player selects a row: false for one that is not there.
    bool SelectRow(IndexPath indexPath);

protected:
    void LoadView() override;
};

}  // namespace host
