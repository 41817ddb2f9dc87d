// placeholder until the first file of this subsystem lands
