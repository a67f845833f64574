/*
 * Renders the disk list as a plain-text table: a header row, then one row per disk. Every cell is
 * converted to UTF-8, padded to its column's widest cell, and followed by two spaces. ListDisks
 * queries the list and prints the query's error message to standard error when there is one;
 * otherwise it prints the table to standard output. It returns whether the table was printed.
 */
#include "cli/disk_table.h"

#include <algorithm>
#include <array>

#include "base/path_text.h"

std::string DiskTable(const DiskList& disks) {
    using Row = std::array<std::string, 5>;
    std::vector<Row> rows = {{"Disk", "Description", "Size", "Path", "Device"}};
    for (std::size_t i = 0; i < disks.Rows().size(); ++i) {
        const DiskRow& row = disks.Rows()[i];
        // DiskPaths()[i] is read in step with Rows()[i], so each row takes its path from the same
        // index.
        rows.push_back({WideToUtf8(row.diskText), WideToUtf8(row.label), WideToUtf8(row.sizeText),
                        WideToUtf8(disks.DiskPaths()[i]), WideToUtf8(row.device)});
    }
    std::array<std::size_t, 5> widths{};
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string table;
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            const std::string& cell = row[column];
            const std::string pad(widths[column] - cell.size(), ' ');
            // Sizes line up on their last digit, as in the list.
            line += column == 2 ? pad + cell : cell + pad;
            line += "  ";
        }
        // Trims the padding and separator after the last column; a line of spaces only would
        // become empty.
        line.erase(line.find_last_not_of(' ') + 1);
        table += line + "\n";
    }
    return table;
}

bool ListDisks(Console& console) {
    const DiskList disks = DiskList::FromQuery();
    if (!disks.ErrorMessage().empty()) {
        console.Err("Error: " + disks.ErrorMessage() + "\n");
        return false;
    }
    console.Out(DiskTable(disks));
    return true;
}
