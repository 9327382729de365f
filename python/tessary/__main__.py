"""python -m tessary batch ...: see tessary._batch.main."""

import sys

from ._batch import main

sys.exit(main())
