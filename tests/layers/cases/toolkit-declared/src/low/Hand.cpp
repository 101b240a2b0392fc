// Fixture: the toolkit reached without its headers: a class of it and one of
// its functions declared by hand.
class QWidget;
int qstrcmp(const char* a, const char* b);

int Same(const char* a, const char* b) { return qstrcmp(a, b) == 0; }
QWidget* Kept(QWidget* w) { return w; }
