/*
 * Passes a row selection on to DidSelectRow after a bounds check, and calls ViewDidLoad once the
 * base class has loaded the view.
 */
#include "Platform/Host/TableViewController.h"

namespace host
{

bool TableViewController::SelectRow(IndexPath indexPath)
{
    if (indexPath.section < 0 || indexPath.section >= NumberOfSections() || indexPath.row < 0 ||
        indexPath.row >= NumberOfRowsInSection(indexPath.section))
        return false;
    DidSelectRow(indexPath);
    return true;
}

void TableViewController::LoadView()
{
    ViewController::LoadView();
    ViewDidLoad();
}

}  // namespace host
