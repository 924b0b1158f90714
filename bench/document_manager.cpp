// What a user of the Document Manager waits for, beside the plain SQL that reads the same
// folders, documents and links on the same engine:
//   open         the manager made and shown until its tree of folders and documents is
//                filled and painted;
//   simple list  the switch to the flat list of every document and back to the tree.
// Each figure is the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_documents --sqlite FILE [--runs N]
//   tbbench_documents --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "TreeManagerBench.h"

#include "documents/DocumentODBC.h"
#include "documents/frmDoc.h"

int main(int argc, char** argv)
{
    return bench::runTreeManagerBench<frmDoc>(
        argc, argv, {"tbbench_documents", "Document manager", "documents", &DocumentTreeQueries}, &frmDoc::DocList);
}
