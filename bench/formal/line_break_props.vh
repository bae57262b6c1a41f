// Properties of line_break (included into it under FORMAL): ended only on a rising line after at least 20 bit times low.

    reg f_past_valid = 1'b0;
    always @(posedge clk) f_past_valid <= 1'b1;

    localparam integer F_BREAK_CLOCKS = 20 * CLKS_PER_BIT;

    // Consecutive low clocks, counted on to one past a break's length.
    reg [15:0] f_low_run = 16'd0;
    always @(posedge clk) begin
        if (line) f_low_run <= 16'd0;
        else if (f_low_run <= F_BREAK_CLOCKS) f_low_run <= f_low_run + 1'b1;
    end

    always @(*) begin
        assert(f_low_run <= F_BREAK_CLOCKS + 1);
        assert(low_clocks == (f_low_run < F_BREAK_CLOCKS ? f_low_run : F_BREAK_CLOCKS));
    end

    always @(posedge clk) begin
        if (f_past_valid) assert(ended == ($past(line) && $past(f_low_run) >= F_BREAK_CLOCKS));
    end
