// Fixture: a header of the lowest library whose name begins with a Q.
#pragma once
